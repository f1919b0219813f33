#include "imagelayout/crossings.hpp"

namespace tessarik {

namespace {

// The middle, rounded down, of every band of consecutive set flags.
std::vector<int> band_middles(const std::vector<bool>& flags) {
    std::vector<int> middles;
    const int n = static_cast<int>(flags.size());
    for (int i = 0; i < n;) {
        if (!flags[static_cast<std::size_t>(i)]) {
            ++i;
            continue;
        }
        const int first = i;
        while (i < n && flags[static_cast<std::size_t>(i)]) ++i;
        middles.push_back(static_cast<int>((std::int64_t{first} + i - 1) / 2));  // no int overflow
    }
    return middles;
}

}  // namespace

std::vector<cv::Point> crossings(const cv::Mat& row_rules, const cv::Mat& col_rules) {
    cv::Mat both;
    cv::bitwise_and(row_rules, col_rules, both);
    CV_Assert(both.type() == CV_8UC1);
    std::vector<bool> rows(static_cast<std::size_t>(both.rows)),
        cols(static_cast<std::size_t>(both.cols));
    for (int y = 0; y < both.rows; ++y) {
        const std::uint8_t* row = both.ptr<std::uint8_t>(y);
        for (int x = 0; x < both.cols; ++x) {
            if (row[x] == 0) continue;
            rows[static_cast<std::size_t>(y)] = true;
            cols[static_cast<std::size_t>(x)] = true;
        }
    }
    std::vector<cv::Point> points;
    const std::vector<int> ys = band_middles(rows);
    for (int x : band_middles(cols))
        for (int y : ys) points.emplace_back(x, y);
    return points;
}

}  // namespace tessarik
