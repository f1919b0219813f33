// Rectangular erosion and dilation of masks, in the two placements the image analysis uses.
//
// Along an axis of length n, an OpenCV structuring element at its default anchor covers
// floor(n/2) pixels before the pixel and n-1-floor(n/2) after it; a scikit-image footprint
// `morphology.rectangle(rows, cols)` covers floor((n-1)/2) before and floor(n/2) after. For an
// odd n both are centred; for an even n the footprint reaches one pixel further down (right)
// than the element does. The analysis mixes both, so each function is named for its placement:
//
//   element_erode(src, dst, 50, 1);     // OpenCV element 50 wide, 1 high: x-25 .. x+24
//   footprint_dilate(src, dst, 10, 1);  // footprint of 10 rows, 1 column: y-4 .. y+5
//
// Pixels outside the mask never decide a result (OpenCV's default morphology border). Every
// function writes into `dst`, which may be a header over memory the caller owns: it is only
// (re)allocated when its size or type differs from `src`. Lengths must be at least 1; callers
// decide what an empty element means for them.
#pragma once

#include <opencv2/core.hpp>

namespace tessarik {

void element_erode(const cv::Mat& src, cv::Mat& dst, int width, int height);
void element_dilate(const cv::Mat& src, cv::Mat& dst, int width, int height);

void footprint_erode(const cv::Mat& src, cv::Mat& dst, int rows, int cols);
void footprint_dilate(const cv::Mat& src, cv::Mat& dst, int rows, int cols);

// Opening that leaves what it keeps in place: the pixels covered by some width x height
// rectangle of set pixels. The erosion by the element is undone by a dilation over the mirrored
// window (the footprint's placement), so an even length moves nothing, unlike an erosion and a
// dilation by the same element.
void element_open(const cv::Mat& src, cv::Mat& dst, int width, int height);

}  // namespace tessarik
