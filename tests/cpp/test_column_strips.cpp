#include "imagelayout/column_strips.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace tessarik {
namespace {

using Cuts = std::vector<std::int64_t>;

Cuts every(std::int64_t step, std::int64_t width) {
    Cuts cuts;
    for (std::int64_t x = 0; x <= width; x += step) cuts.push_back(x);
    return cuts;
}

TEST(MergeNarrowStrips, CasesOnANineHundredPixelPage) {
    struct Case {
        Cuts cuts, expected;
    };
    const Case cases[] = {
        {{0, 400, 520, 900}, {0, 520, 900}},       // 120 wide: joins its left neighbour
        {{0, 130, 500, 900}, {0, 500, 900}},       // narrow first strip: joins the right one
        {every(90, 900), {0, 180, 360, 540, 720, 900}},
        {every(100, 900), {0, 300, 500, 700, 900}},
        {{0, 100, 900}, {0, 900}},
        {{0, 180, 900}, {0, 180, 900}},            // exactly a fifth stays
        {{0, 179, 900}, {0, 900}},
        {{0, 900}, {0, 900}},
    };
    for (const Case& c : cases) EXPECT_EQ(merge_narrow_strips(c.cuts, 900), c.expected);
}

TEST(StripCuts, TwoColumnsOfTextAreCutInTheirGap) {
    cv::Mat mask = cv::Mat::zeros(320, 900, CV_8UC1);
    for (int y = 20; y < 300; y += 12) {
        mask(cv::Rect(30, y, 380, 6)).setTo(1);
        mask(cv::Rect(490, y, 380, 6)).setTo(1);
    }
    // Smeared 5 columns to the left and 4 to the right, the columns end at 413 and start
    // again at 485: the cut is the middle of that gap.
    EXPECT_EQ(strip_cuts(mask), (Cuts{0, (413 + 485) / 2, 900}));
}

TEST(StripCuts, BlankAndEmptyMasksAreOneStrip) {
    EXPECT_EQ(strip_cuts(cv::Mat::zeros(50, 300, CV_8UC1)), (Cuts{0, 300}));
    EXPECT_EQ(strip_cuts(cv::Mat(0, 300, CV_8UC1)), (Cuts{0, 300}));
}

}  // namespace
}  // namespace tessarik
