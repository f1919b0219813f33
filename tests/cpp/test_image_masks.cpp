#include "imagelayout/image_masks.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

#include "core/raster_memory.hpp"
#include "imagelayout/morphology.hpp"

namespace tessarik {
namespace {

cv::Mat white(int rows, int cols) { return cv::Mat(rows, cols, CV_8UC3, cv::Scalar::all(255)); }

TEST(InkMask, DarkPixelsAwayFromTheFrame) {
    cv::Mat image = white(60, 80), ink;
    cv::line(image, {5, 30}, {74, 30}, cv::Scalar::all(0), 1);
    ink_mask(image, ink);
    ASSERT_EQ(ink.type(), CV_8UC1);
    for (int x = 0; x < 80; ++x)
        EXPECT_EQ(ink.at<uchar>(30, x), (x >= kInkFrame && x < 80 - kInkFrame) ? 1 : 0) << x;
    EXPECT_EQ(cv::countNonZero(ink), 80 - 2 * kInkFrame);
}

TEST(InkMask, UniformAreasAreMarkedOnlyAtTheirRim) {
    cv::Mat image = white(100, 100), ink;
    cv::rectangle(image, {20, 20}, {79, 79}, cv::Scalar::all(0), cv::FILLED);
    ink_mask(image, ink);
    EXPECT_EQ(ink.at<uchar>(50, 50), 0);  // its whole 15 x 15 neighbourhood is one grey
    EXPECT_EQ(ink.at<uchar>(20, 50), 1);
}

TEST(InkMask, ImagesAtMostTwentyPixelsHighHaveNoInk) {
    cv::Mat image(20, 300, CV_8UC3, cv::Scalar::all(0)), ink;
    ink_mask(image, ink);
    EXPECT_EQ(cv::countNonZero(ink), 0);
}

TEST(InkMask, GreyImagesAreRefusedByTheImageLibrary) {
    cv::Mat grey(30, 30, CV_8UC1, cv::Scalar::all(255)), ink;
    EXPECT_THROW(ink_mask(grey, ink), cv::Exception);
}

// W = 900: runs of at least 45 pixels are rules, thickened by a 3-row footprint.
TEST(RowRules, RunsOfAtLeastATwentiethOfTheWidth) {
    cv::Mat binary = cv::Mat::zeros(40, 900, CV_8UC1), rules;
    binary(cv::Rect(100, 10, 45, 1)).setTo(1);  // exactly W / 20
    binary(cv::Rect(100, 30, 44, 1)).setTo(1);  // one shorter
    row_rules(binary, rules);
    EXPECT_EQ(cv::countNonZero(rules.row(30)), 0);
    // 45 is odd: the run stays in place, one row above and below it join.
    for (int y : {9, 10, 11}) {
        EXPECT_EQ(cv::countNonZero(rules.row(y)), 45) << y;
        EXPECT_EQ(rules.at<uchar>(y, 100), 1);
    }
    EXPECT_EQ(cv::countNonZero(rules), 3 * 45);
}

TEST(RowRules, EvenRunLengthsMoveRight) {
    cv::Mat binary = cv::Mat::zeros(10, 400, CV_8UC1), rules;  // length 20, thickness 1
    binary(cv::Rect(50, 5, 30, 1)).setTo(1);
    row_rules(binary, rules);
    EXPECT_EQ(rules.at<uchar>(5, 50), 0);
    EXPECT_EQ(rules.at<uchar>(5, 51), 1);
    EXPECT_EQ(rules.at<uchar>(5, 80), 1);
    EXPECT_EQ(cv::countNonZero(rules), 30);
}

// The 2-column footprint covers a pixel and its right neighbour, so the pixel left of a rule
// joins it.
TEST(ColumnRules, ThickenedLeftwardsForAnEvenThickness) {
    cv::Mat binary = cv::Mat::zeros(600, 50, CV_8UC1), rules;  // length 30, thickness 2
    binary(cv::Rect(20, 100, 1, 30)).setTo(1);
    column_rules(binary, rules);
    EXPECT_EQ(rules.at<uchar>(100, 20), 0);  // moved one pixel down
    EXPECT_EQ(rules.at<uchar>(130, 20), 1);
    EXPECT_EQ(rules.at<uchar>(130, 19), 1);
    EXPECT_EQ(rules.at<uchar>(130, 21), 0);
    EXPECT_EQ(cv::countNonZero(rules), 2 * 30);
}

// Masks too small for a rule length hold no rule at all; too small for a thickness, they are
// not thickened.
TEST(RuleMasks, SmallMasksGiveMasksNotErrors) {
    cv::Mat binary = cv::Mat::ones(15, 19, CV_8UC1), rules;
    row_rules(binary, rules);
    EXPECT_EQ(cv::countNonZero(rules), 0);
    column_rules(binary, rules);
    EXPECT_EQ(cv::countNonZero(rules), 0);
    ASSERT_EQ(rules.size(), binary.size());

    binary = cv::Mat::zeros(250, 250, CV_8UC1);
    binary(cv::Rect(10, 100, 100, 1)).setTo(1);
    row_rules(binary, rules);
    EXPECT_EQ(cv::countNonZero(rules), 100);
}

// A mask 1200 x 600: column rules need 60 rows, joining ones 6 (W / 100), and they are
// thickened by 4 columns (H / 300), leftwards from the rule as the footprint places it.
struct ShortTable {
    cv::Mat binary = cv::Mat::zeros(1200, 600, CV_8UC1), grid_row, joined;
    ShortTable() {
        for (int y : {100, 130, 150}) cv::line(binary, {50, y}, {550, y}, 1, 2);
    }
    void stroke(int x, int y0, int y1) { cv::line(binary, {x, y0}, {x, y1}, 1, 1); }
    const cv::Mat& join() {
        row_rules(binary, grid_row);
        joining_rules(binary, grid_row, joined);
        return joined;
    }
    bool at(int y, int x) const { return joined.at<uchar>(y, x) != 0; }
};

TEST(JoiningRules, ShortColumnRulesFromRowRuleToRowRule) {
    ShortTable t;
    for (int x : {50, 300, 550}) t.stroke(x, 100, 151);  // 52 rows: no column rule
    t.stroke(200, 106, 125);                            // a letter between the rules
    t.stroke(250, 131, 140);                            // one touching a row rule
    const cv::Mat& joined = t.join();
    cv::Mat col;
    column_rules(t.binary, col);
    EXPECT_EQ(cv::countNonZero(col), 0);
    for (int x : {50, 300, 550})
        for (int y : {110, 140}) EXPECT_TRUE(t.at(y, x)) << x << "," << y;
    EXPECT_TRUE(t.at(115, 298));  // thickened as the column rules are
    EXPECT_FALSE(t.at(115, 200));
    EXPECT_FALSE(t.at(135, 250));
    // The rows of the row rules are left to the row mask, and nothing lies outside the table.
    EXPECT_FALSE(t.at(100, 300));
    EXPECT_EQ(cv::countNonZero(joined.rowRange(0, 99)), 0);
    EXPECT_EQ(cv::countNonZero(joined.rowRange(153, 1200)), 0);
}

TEST(JoiningRules, ABrokenRuleIsBridgedAndNoBridgeCrossesARowRule) {
    ShortTable t;
    t.stroke(400, 100, 112);  // a gap of 5 rows
    t.stroke(400, 118, 131);
    t.stroke(450, 80, 97);  // a letter's stroke just above the top rule
    t.stroke(450, 100, 131);
    t.stroke(500, 100, 110);  // a gap of 8 rows stays open
    t.stroke(500, 119, 131);
    t.join();
    EXPECT_TRUE(t.at(115, 400));
    EXPECT_TRUE(t.at(115, 450));
    EXPECT_FALSE(t.at(90, 450));
    EXPECT_FALSE(t.at(115, 500));
    EXPECT_FALSE(t.at(105, 500));
}

TEST(JoiningRules, NothingWithoutRowRules) {
    cv::Mat binary = cv::Mat::zeros(300, 300, CV_8UC1), grid_row, joined;
    cv::line(binary, {100, 20}, {100, 200}, 1, 1);
    row_rules(binary, grid_row);
    joining_rules(binary, grid_row, joined);
    EXPECT_EQ(joined.size(), binary.size());
    EXPECT_EQ(cv::countNonZero(joined), 0);
    joining_rules(cv::Mat(), cv::Mat(), joined);
    EXPECT_TRUE(joined.empty());
}

TEST(RuleBoxes, ARuleIsOneBoxASkewedOneAStaircase) {
    cv::Mat col = cv::Mat::zeros(100, 80, CV_8U);
    col(cv::Rect(10, 5, 2, 90)).setTo(1);  // x 10..11, y 5..94
    col(cv::Rect(40, 0, 3, 30)).setTo(1);
    col(cv::Rect(60, 10, 2, 20)).setTo(1);  // a rule of a skewed scan, one column over at y 30
    col(cv::Rect(61, 30, 2, 20)).setTo(1);
    EXPECT_EQ(rule_boxes(col), (std::vector<CellBox>{{40, 0, 42, 29}, {10, 5, 11, 94},
                                                     {60, 10, 61, 29}, {61, 30, 62, 49}}));
    EXPECT_TRUE(rule_boxes(cv::Mat::zeros(10, 10, CV_8U)).empty());
    EXPECT_TRUE(rule_boxes(cv::Mat()).empty());
    // A view into a wider mask reads its own columns only.
    EXPECT_EQ(rule_boxes(col(cv::Rect(39, 0, 10, 40))), (std::vector<CellBox>{{1, 0, 3, 29}}));
}

TEST(TextBlocks, RulesAreTakenOutAndLettersMerge) {
    const int h = 120, w = 400;
    cv::Mat binary = cv::Mat::zeros(h, w, CV_8UC1);
    cv::Mat grid_row = cv::Mat::zeros(h, w, CV_8UC1), grid_col = grid_row.clone();
    binary(cv::Rect(20, 20, 300, 2)).setTo(1);   // a rule
    grid_row(cv::Rect(20, 19, 300, 4)).setTo(1);
    binary(cv::Rect(40, 60, 6, 8)).setTo(1);     // two letters 14 pixels apart
    binary(cv::Rect(60, 60, 6, 8)).setTo(1);
    binary.at<uchar>(100, 200) = 1;               // a speck
    cv::Mat rules, blocks;
    text_blocks(binary, grid_row, grid_col, rules, blocks);
    EXPECT_EQ(cv::countNonZero(rules), cv::countNonZero(grid_row));
    EXPECT_EQ(cv::countNonZero(blocks.rowRange(0, 40)), 0);
    EXPECT_EQ(cv::countNonZero(blocks.rowRange(90, h)), 0);
    EXPECT_EQ(blocks.at<uchar>(63, 53), 1);  // the gap between the letters is filled
}

TEST(CopyMarks, WritesTheMarkedCellsAndNothingElse) {
    cv::Mat mask = cv::Mat::zeros(3, 12, CV_8UC1);
    mask.at<uchar>(1, 2) = 1;
    mask.at<uchar>(2, 11) = 3;
    std::vector<std::int64_t> wide(36, 9);  // 9 where nothing is to be written
    copy_marks(mask, RasterView<std::int64_t>(wide.data(), 3, 12));
    EXPECT_EQ(wide[14], 1);
    EXPECT_EQ(wide[35], 3);
    EXPECT_EQ(std::count(wide.begin(), wide.end(), 9), 34);
    std::vector<std::uint8_t> narrow(3 * 16, 9);  // rows 16 cells apart
    copy_marks(mask, RasterView<std::uint8_t>(narrow.data(), 3, 12, 16, 1));
    EXPECT_EQ(narrow[18], 1);
    EXPECT_EQ(narrow[43], 3);
    EXPECT_EQ(std::count(narrow.begin(), narrow.end(), 9), 46);
    EXPECT_THROW(copy_marks(mask, RasterView<std::int64_t>(wide.data(), 4, 3)),
                 std::invalid_argument);
    EXPECT_THROW(copy_marks(cv::Mat::zeros(3, 12, CV_16UC1),
                            RasterView<std::int64_t>(wide.data(), 3, 12)),
                 std::invalid_argument);
}

// The masks a page keeps lie in zeroed memory of their own: copied into it, a mask with a rule
// and a speck takes in only the memory pages of their rows.
TEST(CopyMarks, TakesInOnlyTheMemoryOfMarkedRows) {
    if (!page_map_trusted()) GTEST_SKIP() << "the system does not tell which pages were written";
    const auto page = static_cast<int>(memory_page_bytes());
    const int rows = 64;
    cv::Mat mask = cv::Mat::zeros(rows, page, CV_8UC1);  // one memory page per uint8 row
    mask.row(10).setTo(1);
    mask.at<uchar>(40, page - 1) = 1;
    const std::vector<RowRange> marked{{10, 11}, {40, 41}};
    {
        const auto bytes = static_cast<std::size_t>(rows) * page;
        void* block = map_raster_memory(bytes);
        const RasterView<std::uint8_t> text(static_cast<std::uint8_t*>(block), rows, page);
        copy_marks(mask, text);
        EXPECT_EQ(rows_in_use(text), marked);
        EXPECT_EQ(text(10, 0), 1);
        unmap_raster_memory(block, bytes);
    }
    {
        const auto bytes = static_cast<std::size_t>(rows) * page * sizeof(std::int64_t);
        void* block = map_raster_memory(bytes);
        const RasterView<std::int64_t> grid(static_cast<std::int64_t*>(block), rows, page);
        copy_marks(mask, grid);
        EXPECT_EQ(rows_in_use(grid), marked);
        EXPECT_EQ(grid(40, page - 1), 1);
        unmap_raster_memory(block, bytes);
    }
}

}  // namespace
}  // namespace tessarik
