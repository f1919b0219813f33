#include "imagelayout/borderless.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "canvas.hpp"

namespace tessarik {

void PrintTo(const BandRect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.r << ", " << r.b << ")";
}

namespace {

using testing::Canvas;

// A working mask: text bands drawn as solid blocks, as the smeared mask shows them.
struct Strip {
    Canvas<std::uint8_t> mask;
    Strip(std::ptrdiff_t h, std::ptrdiff_t w) : mask(h, w) {}
    Strip& text(std::ptrdiff_t y0, std::ptrdiff_t y1, std::ptrdiff_t x0, std::ptrdiff_t x1) {
        mask.block(y0, x0, y1, x1);
        return *this;
    }
    BorderlessLayout layout() const {
        return lay_out_bands(
            RasterView<const std::uint8_t>(mask.data.data(), mask.rows, mask.cols));
    }
};

BandParagraph paragraph(BandRect rect, std::vector<BandRect> lines) { return {rect, std::move(lines)}; }

TEST(LayOutBands, AStripWithoutInkGivesNothing) {
    EXPECT_TRUE(Strip(100, 80).layout().units.empty());
    // Ink under the profile threshold (a column sum of 2 at most) is no ink.
    Strip faint(100, 80);
    faint.text(10, 11, 10, 70).text(30, 31, 10, 70);
    const BorderlessLayout out = faint.layout();
    EXPECT_TRUE(out.units.empty());
    EXPECT_TRUE(out.strokes.empty());
    EXPECT_TRUE(Strip(0, 0).layout().units.empty());
}

TEST(LayOutBands, PlainTextLinesTileTheStripsTextRows) {
    Strip s(600, 200);
    s.text(10, 20, 20, 180).text(30, 40, 20, 180).text(50, 60, 20, 180);
    const BorderlessLayout out = s.layout();
    ASSERT_EQ(out.units.size(), 1u);
    // Each line reaches down to the next one; the first starts at the first text row and the
    // last ends after the last text row, not at the strip's edges.
    EXPECT_EQ(std::get<BandParagraph>(out.units[0]),
              paragraph({20, 10, 179, 60}, {{20, 10, 179, 30}, {20, 30, 179, 50}, {20, 50, 179, 60}}));
    EXPECT_TRUE(out.strokes.empty());
}

TEST(LayOutBands, ABandUnderTheProfileThresholdJoinsTheNextBand) {
    Strip s(600, 200);
    s.text(10, 20, 20, 180).text(30, 31, 20, 180).text(50, 60, 20, 180);
    const BorderlessLayout out = s.layout();
    ASSERT_EQ(out.units.size(), 1u);
    EXPECT_EQ(std::get<BandParagraph>(out.units[0]).lines,
              (std::vector<BandRect>{{20, 10, 179, 30}, {20, 30, 179, 60}}));
}

// Two bands with aligned gaps (blocks at columns 20-79 and 120-179), then a line of text.
Strip two_column_rows_then_text() {
    Strip s(600, 200);
    s.text(10, 20, 20, 80).text(10, 20, 120, 180);
    s.text(40, 50, 20, 80).text(40, 50, 120, 180);
    s.text(70, 80, 20, 180);
    return s;
}

TEST(LayOutBands, AlignedBandsAtTheTopBecomeATableWithItsRules) {
    const BorderlessLayout out = two_column_rows_then_text().layout();
    ASSERT_EQ(out.units.size(), 2u);
    EXPECT_EQ(std::get<BandTable>(out.units[0]), (BandTable{10, 70}));
    EXPECT_EQ(std::get<BandParagraph>(out.units[1]),
              paragraph({20, 70, 179, 80}, {{20, 70, 179, 80}}));

    Canvas<> grid(600, 200);
    paint_strokes(grid.view(), out.strokes);
    // No rule between the block's first two bands: the block was entered from idle.
    EXPECT_EQ(grid.at(40, 50), 0);
    // The column rule at the gap midpoint (79 + 120) / 2 over the table's rows 10 .. 70, and
    // the border.
    for (std::ptrdiff_t y = 10; y <= 70; ++y) EXPECT_EQ(grid.at(y, 99), 1) << y;
    EXPECT_EQ(grid.at(9, 99), 0);
    EXPECT_EQ(grid.at(71, 99), 0);
    EXPECT_EQ(grid.at(12, 50), 1);
    EXPECT_EQ(grid.at(13, 50), 0);
    EXPECT_EQ(grid.at(68, 50), 1);
    EXPECT_EQ(grid.at(67, 50), 0);
    EXPECT_EQ(grid.at(30, 197), 1);
    EXPECT_EQ(grid.at(30, 196), 0);
}

TEST(LayOutBands, ABlockLowerThanTheLimitBecomesOneTextLine) {
    // The limit is max(H / 50, W / 20): 70 rows need a strip at most 3500 high.
    Strip s(3550, 200);
    s.text(10, 20, 20, 80).text(10, 20, 120, 180);
    s.text(40, 50, 20, 80).text(40, 50, 120, 180);
    s.text(70, 80, 20, 180);
    const BorderlessLayout out = s.layout();
    ASSERT_EQ(out.units.size(), 1u);
    // The block's line takes the extents of the band that closed it.
    EXPECT_EQ(std::get<BandParagraph>(out.units[0]).lines,
              (std::vector<BandRect>{{20, 10, 179, 70}, {20, 70, 179, 80}}));
}

TEST(LayOutBands, ABlockWhoseFirstBandClosedThePreviousOneCountsOneBandLess) {
    Strip s(1500, 200);
    s.text(10, 20, 20, 80).text(10, 20, 120, 180);                         // one gap
    s.text(40, 50, 20, 60).text(40, 50, 80, 120).text(40, 50, 140, 180);   // two gaps
    s.text(70, 80, 20, 60).text(70, 80, 80, 120).text(70, 80, 140, 180);   // aligned with it
    s.text(100, 110, 20, 180);
    const BorderlessLayout out = s.layout();
    // The first band closes as a line with the second band's extents; the second and third
    // reach the close with a count of 1 and become one text line, though tall enough.
    ASSERT_EQ(out.units.size(), 1u);
    EXPECT_EQ(std::get<BandParagraph>(out.units[0]).lines,
              (std::vector<BandRect>{{20, 10, 179, 40}, {20, 40, 179, 100}, {20, 100, 179, 110}}));
    // The rule between the two aligned bands is drawn (and stays), and the one below them,
    // over the strip's ink columns but its last.
    Canvas<> grid(1500, 200);
    paint_strokes(grid.view(), out.strokes);
    for (std::ptrdiff_t y : {70, 100}) {
        EXPECT_EQ(grid.at(y, 19), 0);
        EXPECT_EQ(grid.at(y, 20), 1);
        EXPECT_EQ(grid.at(y, 178), 1);
        EXPECT_EQ(grid.at(y, 179), 0);
    }
    EXPECT_EQ(grid.at(40, 50), 0);
}

TEST(LayOutBands, AnOpenBlockAtTheEndClosesWithTheStripExtents) {
    Strip s(600, 300);
    s.text(10, 20, 20, 280);
    s.text(40, 50, 50, 100).text(40, 50, 150, 250);
    s.text(70, 80, 50, 100).text(70, 80, 150, 250);
    const BorderlessLayout out = s.layout();
    ASSERT_EQ(out.units.size(), 2u);
    EXPECT_EQ(std::get<BandTable>(out.units[0]), (BandTable{40, 80}));
    // The line above is still pending when the table closes: its paragraph comes after.
    EXPECT_EQ(std::get<BandParagraph>(out.units[1]), paragraph({20, 10, 279, 80}, {{20, 10, 279, 40}}));
}

TEST(LayOutBands, AJoinAtTheLastCutDrawsNoRuleRow) {
    Strip s(600, 300);
    s.text(40, 50, 50, 100).text(40, 50, 150, 250);
    s.text(70, 80, 50, 100).text(70, 80, 150, 250);
    const BorderlessLayout out = s.layout();
    for (const RuleStroke& stroke : out.strokes) {
        if (!stroke.border && stroke.y1 - stroke.y0 == 1) {
            EXPECT_LT(stroke.y0, 600);
        }
    }
    ASSERT_EQ(out.units.size(), 1u);
    EXPECT_EQ(std::get<BandTable>(out.units[0]), (BandTable{40, 80}));
}

// The strips below have ink from column 20 to 620: 600 wide, so the paragraph gap is 30.

TEST(LayOutBands, AnIndentedLineStartsAParagraph) {
    Strip s(2000, 700);
    s.text(10, 20, 20, 621).text(40, 50, 50, 621).text(70, 80, 51, 621).text(100, 110, 20, 621);
    const BorderlessLayout out = s.layout();
    // Indented by 30: not more than the gap; by 31: a new paragraph.
    ASSERT_EQ(out.units.size(), 2u);
    EXPECT_EQ(std::get<BandParagraph>(out.units[0]),
              paragraph({20, 10, 620, 70}, {{20, 10, 620, 40}, {50, 40, 620, 70}}));
    EXPECT_EQ(std::get<BandParagraph>(out.units[1]).rect, (BandRect{20, 70, 620, 110}));
}

TEST(LayOutBands, AShortLineEndsItsParagraph) {
    Strip s(2000, 700);
    s.text(10, 20, 20, 591).text(40, 50, 20, 590).text(70, 80, 20, 621);
    const BorderlessLayout out = s.layout();
    // Ending 30 short of the right edge is not short; 31 is.
    ASSERT_EQ(out.units.size(), 2u);
    EXPECT_EQ(std::get<BandParagraph>(out.units[0]),
              paragraph({20, 10, 620, 70}, {{20, 10, 590, 40}, {20, 40, 589, 70}}));
}

TEST(LayOutBands, ATallLineEndsItsParagraph) {
    Strip s(1500, 700);  // a line taller than 100 rows is tall
    s.text(10, 20, 20, 621).text(40, 50, 20, 621).text(150, 160, 20, 621);
    const BorderlessLayout out = s.layout();
    // The tall line is the last of its paragraph.
    ASSERT_EQ(out.units.size(), 2u);
    EXPECT_EQ(std::get<BandParagraph>(out.units[0]),
              paragraph({20, 10, 620, 150}, {{20, 10, 620, 40}, {20, 40, 620, 150}}));
    EXPECT_EQ(std::get<BandParagraph>(out.units[1]).lines.front(), (BandRect{20, 150, 620, 160}));
}

TEST(LayOutBands, ALoneLowBlockIsAParagraphOverItsOwnRows) {
    // The one band spans the whole strip and is tall: a paragraph of one line, which covers
    // the block's rows and not the empty rows above and below it.
    Strip s(1600, 794);
    s.text(702, 788, 200, 500);
    const BorderlessLayout out = s.layout();
    ASSERT_EQ(out.units.size(), 1u);
    EXPECT_EQ(std::get<BandParagraph>(out.units[0]),
              paragraph({200, 702, 499, 788}, {{200, 702, 499, 788}}));
}

TEST(LayOutBands, ATableIsDecidedOnItsBandsButCoversItsTextRows) {
    // Two aligned bands starting 300 rows down: the block spans rows 0 .. 1000 for the
    // size test, and the table and its rules cover rows 300 .. 340 only.
    Strip s(1000, 200);
    s.text(300, 310, 20, 80).text(300, 310, 120, 180);
    s.text(330, 340, 20, 80).text(330, 340, 120, 180);
    const BorderlessLayout out = s.layout();
    ASSERT_EQ(out.units.size(), 1u);
    EXPECT_EQ(std::get<BandTable>(out.units[0]), (BandTable{300, 340}));
    Canvas<> grid(1000, 200);
    paint_strokes(grid.view(), out.strokes);
    EXPECT_EQ(grid.at(299, 99), 0);
    EXPECT_EQ(grid.at(300, 99), 1);
    EXPECT_EQ(grid.at(340, 99), 1);
    EXPECT_EQ(grid.at(341, 99), 0);
    EXPECT_EQ(grid.at(0, 0), 0);
}

TEST(PaintStrokes, BordersAreTheWindowsFrameAndFillsAreClamped) {
    Canvas<> grid(20, 20);
    paint_strokes(grid.view(), {{5, 5, 15, 15, true}, {18, 10, 30, 40, false}});
    EXPECT_EQ(grid.at(5, 10), 1);
    EXPECT_EQ(grid.at(7, 10), 1);
    EXPECT_EQ(grid.at(8, 10), 0);
    EXPECT_EQ(grid.at(10, 14), 1);
    EXPECT_EQ(grid.at(19, 19), 1);
    EXPECT_EQ(grid.at(17, 19), 0);
}

}  // namespace
}  // namespace tessarik
