#include "imagelayout/image_masks.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "imagelayout/morphology.hpp"

namespace tessarik {

namespace {

void paint_frame(cv::Mat& grey, int width, double value) {
    const int h = grey.rows, w = grey.cols;
    grey.rowRange(0, std::min(width, h)).setTo(value);
    grey.rowRange(std::max(h - width, 0), h).setTo(value);
    grey.colRange(0, std::min(width, w)).setTo(value);
    grey.colRange(std::max(w - width, 0), w).setTo(value);
}

// Keeps the runs of at least `length` ink pixels along one axis (erosion, then dilation by the
// same element at the same anchor) and thickens them across by a footprint of `thickness`.
// `along_rows` chooses horizontal runs.
void rules_along(const cv::Mat& binary, cv::Mat& dst, bool along_rows, int length,
                 int thickness) {
    dst.create(binary.size(), CV_8UC1);
    if (length < 1 || binary.empty()) {
        dst.setTo(0);
        return;
    }
    const int w = along_rows ? length : 1, h = along_rows ? 1 : length;
    cv::Mat eroded, opened;
    element_erode(binary, eroded, w, h);
    if (thickness <= 1) {
        element_dilate(eroded, dst, w, h);
        return;
    }
    element_dilate(eroded, opened, w, h);
    if (along_rows)
        footprint_dilate(opened, dst, thickness, 1);
    else
        footprint_dilate(opened, dst, 1, thickness);
}

// Marks in `joined` the column runs of `between` that begin right under a pixel of `near` and
// end right above one, at least `length` rows long. One pass down the rows, keeping the row
// where each column's current run began.
void mark_runs_between(const cv::Mat& between, const cv::Mat& near, int length, cv::Mat& joined) {
    const int h = between.rows, w = between.cols;
    std::vector<int> start(static_cast<std::size_t>(w), -1);
    auto close = [&](int x, int end) {
        int& s = start[static_cast<std::size_t>(x)];
        if (end - s >= length && s > 0 && end < h && near.at<std::uint8_t>(s - 1, x) != 0 &&
            near.at<std::uint8_t>(end, x) != 0)
            joined(cv::Range(s, end), cv::Range(x, x + 1)).setTo(1);
        s = -1;
    };
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = between.ptr<std::uint8_t>(y);
        for (int x = 0; x < w; ++x) {
            const bool set = row[x] != 0, open = start[static_cast<std::size_t>(x)] >= 0;
            if (set && !open)
                start[static_cast<std::size_t>(x)] = y;
            else if (!set && open)
                close(x, y);
        }
    }
    for (int x = 0; x < w; ++x)
        if (start[static_cast<std::size_t>(x)] >= 0) close(x, h);
}

void thicken_columns(const cv::Mat& src, cv::Mat& dst, int thickness) {
    if (thickness <= 1)
        src.copyTo(dst);
    else
        footprint_dilate(src, dst, 1, thickness);
}

}  // namespace

void ink_mask(const cv::Mat& image, cv::Mat& dst) {
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    paint_frame(grey, kInkFrame, 255);
    cv::bitwise_not(grey, grey);
    cv::adaptiveThreshold(grey, dst, 1, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, 15,
                          -10);
}

void row_rules(const cv::Mat& binary, cv::Mat& dst) {
    rules_along(binary, dst, true, binary.cols / kRuleLengthDivisor,
                binary.cols / kRuleThicknessDivisor);
}

void column_rules(const cv::Mat& binary, cv::Mat& dst) {
    rules_along(binary, dst, false, binary.rows / kRuleLengthDivisor,
                binary.rows / kRuleThicknessDivisor);
}

void joining_rules(const cv::Mat& binary, const cv::Mat& grid_row, cv::Mat& dst) {
    dst.create(binary.size(), CV_8UC1);
    dst.setTo(0);
    if (binary.empty() || cv::countNonZero(grid_row) == 0) return;
    const int length = std::max(binary.cols / kJoiningRuleDivisor, 3);
    const int reach = 2 + binary.cols / kRuleThicknessDivisor;
    // The pieces of a broken rule are bridged across gaps shorter than a run; row rules and
    // the ink of text lines, shorter than a run down the page, are gone by then. The runs are
    // then cut at the row rules, so that each piece is judged between two of them: a bridge
    // from a letter above a row rule to a rule below it joins nothing. A run's ends must touch
    // a row rule (a row's slack) but may miss it by `reach` sideways: a scan's rules lean, and
    // where a thick rule crosses another, the ink mask shows neither.
    // Only what lies among the row rules can join them: the work keeps to their bounding box,
    // with room for the morphology's reach above and below and the thickening's beside.
    const int thickness = binary.rows / kRuleThicknessDivisor;
    const cv::Rect marks = cv::boundingRect(grid_row);
    const int side = reach + thickness, margin = 3 * length;
    const cv::Rect area =
        cv::Rect(marks.x - side, marks.y - margin, marks.width + 2 * side,
                 marks.height + 2 * margin) &
        cv::Rect(0, 0, binary.cols, binary.rows);
    // The opening's dilation (placed as a footprint) and the bridge's (as an element) make one
    // centred dilation 2 * length - 1 rows high.
    // A rule off the vertical holds each column for part of a row only: the runs are widened
    // by `reach` columns, so that a rule leaning that far over a row still runs down one.
    cv::Mat eroded, bridged, runs, cut, between, near;
    element_erode(binary(area), eroded, 1, length);
    element_dilate(eroded, bridged, 1, 2 * length - 1);
    element_erode(bridged, runs, 1, length);
    cv::subtract(runs, grid_row(area), cut);
    footprint_dilate(cut, between, 1, reach);
    footprint_dilate(grid_row(area), near, 3, 2 * reach + 1);
    cv::Mat joined = cv::Mat::zeros(area.size(), CV_8UC1), out = dst(area);
    mark_runs_between(between, near, length, joined);
    cv::bitwise_and(joined, cut, joined);  // the ink of the runs, not their widening
    thicken_columns(joined, out, thickness);
}

std::vector<CellBox> rule_boxes(const cv::Mat& rules) {
    if (rules.empty()) return {};
    if (rules.type() != CV_8UC1) throw std::invalid_argument("a rule mask must be 8-bit");
    return marked_boxes(RasterView<const std::uint8_t>(
        rules.data, rules.rows, rules.cols, static_cast<std::ptrdiff_t>(rules.step1()), 1));
}

void text_blocks(const cv::Mat& binary, const cv::Mat& grid_row, const cv::Mat& grid_col,
                 cv::Mat& rules, cv::Mat& blocks) {
    if (binary.empty()) {
        rules.create(binary.size(), CV_8UC1);
        blocks.create(binary.size(), CV_8UC1);
        return;
    }
    cv::bitwise_or(grid_row, grid_col, rules);
    cv::Mat text, blurred, merged, thinned;
    cv::subtract(binary, rules, text);
    cv::GaussianBlur(text, blurred, {5, 5}, 0);
    footprint_dilate(blurred, merged, 1, 25);
    footprint_erode(merged, thinned, 5, 1);
    footprint_dilate(thinned, blocks, 10, 1);
}

template <class T>
void copy_marks(const cv::Mat& mask, const RasterView<T>& dst) {
    if (mask.type() != CV_8UC1 || mask.rows != dst.rows() || mask.cols != dst.cols())
        throw std::invalid_argument("copy_marks: an 8-bit mask of the raster's size is needed");
    constexpr int kWord = sizeof(std::uint64_t);
    for (int y = 0; y < mask.rows; ++y) {
        const std::uint8_t* row = mask.ptr<std::uint8_t>(y);
        int x = 0;
        while (x < mask.cols) {
            // Masks are mostly zero: eight unmarked cells are passed over at once.
            if (std::uint64_t word = 0; x + kWord <= mask.cols) {
                std::memcpy(&word, row + x, kWord);
                if (word == 0) {
                    x += kWord;
                    continue;
                }
            }
            if (row[x] != 0) dst(y, x) = static_cast<T>(row[x]);
            ++x;
        }
    }
}

template void copy_marks(const cv::Mat&, const RasterView<std::int64_t>&);
template void copy_marks(const cv::Mat&, const RasterView<std::uint8_t>&);

}  // namespace tessarik
