// Picture regions of a page image's ink mask: large blocks of ink, each stretched down over
// the caption lines printed just below it.
//
//   for (const PictureRegion& r : find_pictures(binary, image)) ...  // [x0, x1) x [y0, y1)
//
// Two working masks find the candidates. The long-run mask keeps horizontal runs of 50 or more
// ink pixels, widened into bands 35 rows high; the smear mask merges letters sideways and drops
// everything thinner than 10 rows. Their outer blobs are the candidates: one taller than H/15
// and wider than W/10 is a picture when, with the rules of the page's tables and frames left
// out of the ink (rule_networks.hpp), its window of the smear holds a blob taller than H/15
// (text lines joined only by long rules are not, nor a ruled table, whose vertical rules would
// otherwise smear into bars as tall as the table, nor a text column beside a margin rule); the
// rules of a chart, a diagram or a screenshot stay in and keep it a picture. A lower one
// between W/10 and 2W/3 wide is a caption of the first picture it sits just below, inside
// that picture's columns.
//
// The ink mask marks a uniformly dark area only along its rim, a few pixels deep: a solid
// block, a bar of a chart or a thick frame reaches it as thin straight strokes, as rules do.
// Given the page image, the strokes lying on its solid dark areas are no ruling lines.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace tessarik {

// x1 and y1 are one past the last column and row.
struct PictureRegion {
    int x0, y0, x1, y1;
    friend bool operator==(const PictureRegion&, const PictureRegion&) = default;
};

// The two working masks that find the candidates, exposed so that they can be checked pixel
// for pixel.
struct PictureMasks {
    cv::Mat long_runs;
    cv::Mat smear;
};
PictureMasks picture_masks(const cv::Mat& mask);

// The solid dark areas of a blue-green-red image: its pixels darker than grey level 160 that
// lie in a square of such pixels 13 wide. Rules up to 3 points thick at zoom 3, with a scan's
// blur, text and light shading are none.
cv::Mat solid_areas(const cv::Mat& image);

// The ruling lines of a mask: straight strokes, horizontal or vertical, at least 50 pixels long
// (the long-run length) and thinner than 10 pixels (the height below which the smear drops a
// part), less what lies on `solid` (solid_areas of the page image, or empty). Strokes 10 or more
// pixels thick are no ruling lines.
cv::Mat ruling_lines(const cv::Mat& mask, const cv::Mat& solid);

// The ruling lines the picture test leaves out of the ink: those of tables, frames and
// horizontal rules alone; `frames` the rules of the frames among them (the page's decoration).
struct LeftOutRules {
    cv::Mat rules;
    cv::Mat frames;
};
LeftOutRules left_out_rules(const cv::Mat& mask, const cv::Mat& solid);

// The smear in which a candidate must hold a tall blob to be a picture: that of the ink
// without `rules`.
cv::Mat rule_free_smear(const cv::Mat& mask, const cv::Mat& rules);

// The size tests of a candidate against the mask's rows and columns, free of rounding and,
// in 64 bits, of overflow on masks of many millions of pixels: taller than a fifteenth of
// the rows, wider than a tenth of the columns, narrower than two thirds of them.
inline bool taller_than_fifteenth(std::int64_t height, std::int64_t rows) {
    return 15 * height > rows;
}
inline bool wider_than_tenth(std::int64_t width, std::int64_t cols) { return 10 * width > cols; }
inline bool narrower_than_two_thirds(std::int64_t width, std::int64_t cols) {
    return 3 * width < 2 * cols;
}

// The picture regions in the order they were accepted, and the rules of the frames the test
// found (8-bit 0/1 of the mask's size; empty when it tested no candidate). An 8-bit 0/1 mask
// is only read. `image` is the page image the mask was made from, or empty (then every thin
// stroke is a ruling line).
struct Figures {
    std::vector<PictureRegion> pictures;
    cv::Mat frames;
};
Figures find_figures(const cv::Mat& mask, const cv::Mat& image = {});

// The picture regions of find_figures.
std::vector<PictureRegion> find_pictures(const cv::Mat& mask, const cv::Mat& image = {});

}  // namespace tessarik
