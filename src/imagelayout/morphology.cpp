#include "imagelayout/morphology.hpp"

#include <opencv2/imgproc.hpp>

#include <stdexcept>

namespace tessarik {

namespace {

enum class Op { erode, dilate };

// One pass of a width x height rectangle anchored at `anchor`. An empty mask has no pixel for
// OpenCV to look at; it stays empty.
void rect_morphology(Op op, const cv::Mat& src, cv::Mat& dst, int width, int height,
                     cv::Point anchor) {
    if (width < 1 || height < 1) throw std::invalid_argument("morphology element without pixels");
    if (src.empty()) {
        dst.create(src.size(), src.type());
        return;
    }
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, {width, height});
    const cv::Scalar border = cv::morphologyDefaultBorderValue();
    if (op == Op::erode)
        cv::erode(src, dst, kernel, anchor, 1, cv::BORDER_CONSTANT, border);
    else
        cv::dilate(src, dst, kernel, anchor, 1, cv::BORDER_CONSTANT, border);
}

// The footprint's first covered pixel sits floor((n-1)/2) before the pixel.
cv::Point footprint_anchor(int rows, int cols) { return {(cols - 1) / 2, (rows - 1) / 2}; }

}  // namespace

void element_erode(const cv::Mat& src, cv::Mat& dst, int width, int height) {
    rect_morphology(Op::erode, src, dst, width, height, {-1, -1});
}

void element_dilate(const cv::Mat& src, cv::Mat& dst, int width, int height) {
    rect_morphology(Op::dilate, src, dst, width, height, {-1, -1});
}

void footprint_erode(const cv::Mat& src, cv::Mat& dst, int rows, int cols) {
    rect_morphology(Op::erode, src, dst, cols, rows, footprint_anchor(rows, cols));
}

void footprint_dilate(const cv::Mat& src, cv::Mat& dst, int rows, int cols) {
    rect_morphology(Op::dilate, src, dst, cols, rows, footprint_anchor(rows, cols));
}

void element_open(const cv::Mat& src, cv::Mat& dst, int width, int height) {
    cv::Mat eroded;
    element_erode(src, eroded, width, height);
    footprint_dilate(eroded, dst, height, width);
}

}  // namespace tessarik
