// Where a page image is cut into column strips.
//
// The ink is smeared until each column of text is one solid block; the gaps of the block
// profile give the cuts, and strips narrower than a fifth of the image are merged into a
// neighbour, so a page has one to five strips:
//
//   std::vector<std::int64_t> cuts = strip_cuts(binary);  // 0, ..., W
//   // strip k covers the image columns cuts[k] .. cuts[k+1] - 1
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace tessarik {

// The smeared mask: a footprint of 30 rows (14 up, 15 down), then one of 10 columns (4 left,
// 5 right).
void column_smear(const cv::Mat& mask, cv::Mat& dst);

// Merges every strip narrower than width / 5 into a neighbour, walking the strips from the
// right: a narrow strip joins the one on its left, and the merged strip is tested next; the
// first strip, when narrow, joins the one on its right. The cuts 0 and `width` stay.
std::vector<std::int64_t> merge_narrow_strips(std::vector<std::int64_t> cuts,
                                              std::int64_t width);

// The strip cuts of a 0/1 mask, where ImageLayout.split_columns cuts the image: 0, the gap
// midpoints of its smeared column profile (gap 10, shadow gap H / 16), and W, with narrow
// strips merged.
std::vector<std::int64_t> strip_cuts(const cv::Mat& mask);

}  // namespace tessarik
