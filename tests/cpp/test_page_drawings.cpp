#include "page/drawings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessarik {
namespace {

TEST(DrawingCells, RoundsOutwardsWithTheLibrarysTolerance) {
    struct Case {
        double x0, y0, x1, y1;
        CellBox expected;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {100, 300, 140, 301, {100, 300, 140, 301}},
        {1.5, 2.5, 3.5, 4.5, {1, 2, 4, 5}},
        // Within 0.001 of a whole point the edge stays on it.
        {0.9991, 1.999, 3.0011, 4.001, {1, 2, 4, 4}},
        {-0.0005, -3.2, -1.0001, 5, {0, -4, -1, 5}},
        // Far edges stop at the library's bound; NaN names no point.
        {1e30, -1e30, 5.0009, 2.9991, {16777216, -16777216, 5, 3}},
        {nan, 0, 10, nan, {0, 0, 10, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawing_cells(c.x0, c.y0, c.x1, c.y1), c.expected)
            << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1;
}

TEST(DrawingCells, WidthAndHeightNeverNegative) {
    const CellBox inverted{10, 10, 5, 20};
    EXPECT_EQ(cells_width(inverted), 0);
    EXPECT_EQ(cells_height(inverted), 10);
}

TEST(ClassifyDrawing, CasesOfSizeFillAndRatio) {
    struct Case {
        std::int64_t w, h;
        double fill;
        DrawingKind expected;
    };
    using K = DrawingKind;
    const Case cases[] = {
        {2, 2, 0, K::too_small},  // w + h = 4
        {3, 2, 0, K::rule},       // w + h = 5 goes on
        {100, 2, 1, K::rule},     // ratio 50, short side 2: a thin bar
        {30, 30, 1, K::filled},   // ratio 1
        {200, 15, 1, K::filled},  // ratio above 10, short side above 10
        {100, 10, 1, K::rule},    // ratio exactly 10, short side exactly 10
        {100, 11, 1, K::filled},
        {1, 10, 1, K::rule},      // ratio exactly 0.1
        {50, 50, 0, K::picture},  // black fill (first component 0) counts as none
        {50, 50, 0.2, K::filled},
        {21, 20, 0, K::rule},     // 20 is not above 20
        {21, 21, 0, K::picture},
        {5, 0, 1, K::rule},       // height 0: no ratio, a thin bar
        {0, 10, 1, K::rule},      // width 0: ratio 0
        {0, 4, 1, K::too_small},
    };
    for (const Case& c : cases) {
        // Whole-point drawings: their own rectangle is their integer rectangle.
        const auto w = static_cast<double>(c.w), h = static_cast<double>(c.h);
        const PictureBox own{10, 20, 10 + w, 20 + h};
        EXPECT_EQ(classify_drawing(own, drawing_cells(own.x, own.y, own.r, own.b), c.fill),
                  c.expected)
            << c.w << " x " << c.h << " fill " << c.fill;
    }
}

TEST(ClassifyDrawing, SideRatioIsTheDrawingsOwn) {
    // Filled rules 0.45 points thick: rounded outwards they are 1 or 2 points wide by where
    // they sit, and a short one 2 wide would read as a filled shape. Sizes stay the integer
    // rectangle's; edges within 0.001 of a whole point stand on it.
    struct Case {
        PictureBox own;
        DrawingKind expected;
    };
    using K = DrawingKind;
    const Case cases[] = {
        {{185.8, 100.2, 186.25, 115.2}, K::rule},      // 2 x 16 as integers: ratio 0.125
        {{299.8, 100.2, 300.25, 104.8}, K::rule},      // 2 x 5, own ratio below 0.1
        {{299.8, 100.2, 300.7, 104.2}, K::filled},     // 0.9 x 4: ratio 0.225
        {{10.5, 10.2, 30.4, 21.2}, K::filled},         // 21 x 12: short side above 10
        {{10.6, 10.5, 18.4, 10.5}, K::rule},           // 9 x 1 as integers, own height 0
        {{10.0004, 20, 109.9996, 30.0004}, K::rule},   // on whole points: 100 x 10
        {{10.0004, 20, 109.998, 30.0004}, K::filled},  // 0.002 short of one: 99.998 x 10
        {{10.5, 20.5, 11.5, 21.5}, K::too_small},      // 2 x 2 as integers
    };
    for (const Case& c : cases) {
        const PictureBox& o = c.own;
        EXPECT_EQ(classify_drawing(o, drawing_cells(o.x, o.y, o.r, o.b), 0.5), c.expected)
            << o.x << " " << o.y << " " << o.r << " " << o.b;
    }
}

TEST(PaddedPicture, WidensRaisesAndLowers) {
    const PictureBox p = padded_picture({100, 200, 150, 240});
    EXPECT_DOUBLE_EQ(p.x, 90.0);
    EXPECT_DOUBLE_EQ(p.y, 180.0);
    EXPECT_DOUBLE_EQ(p.r, 160.0);
    EXPECT_DOUBLE_EQ(p.b, 248.0);
}

TEST(MergesInto, OverlapMustBeEightPointsHigh) {
    const PictureBox image{0, 0, 100, 100};
    const PictureBox eight = padded_picture({60, 112, 160, 152});
    EXPECT_DOUBLE_EQ(eight.y, 92.0);
    EXPECT_TRUE(merges_into(image, eight));
    const PictureBox seven = padded_picture({60, 113, 160, 153});
    EXPECT_FALSE(merges_into(image, seven));
    // Touching edges do not overlap; width does not matter once they do.
    EXPECT_FALSE(merges_into(image, {100, 0, 200, 100}));
    EXPECT_TRUE(merges_into(image, {99.5, 0, 200, 100}));
}

PathItem line(double x0, double y0, double x1, double y1) {
    return {PathItem::Kind::line, {{x0, y0}, {x1, y1}}};
}
PathItem rect(double x0, double y0, double x1, double y1) {
    return {PathItem::Kind::rect, {{x0, y0}, {x1, y1}}};
}

TEST(DrawingMarks, StrokedPathMarksEveryPiece) {
    // A row's top rule and two vertical rules in one stroked path.
    const auto marks = drawing_marks(
        {line(100, 200, 450, 200), line(100, 200, 100, 218), line(450, 200, 450, 218)}, false);
    ASSERT_TRUE(marks);
    EXPECT_EQ(*marks, (std::vector<PictureBox>{{100, 200, 450, 200}, {100, 200, 100, 218},
                                               {450, 200, 450, 218}}));
}

TEST(DrawingMarks, AStrokedClosedRectangleOfLinesIsOneMark) {
    // A box's outline as four joined lines (as the library reports a rectangle drawn through
    // a quarter turn), then a rule: two marks. Three joined lines, or four that do not close,
    // stay strokes of their own.
    const std::vector<PathItem> box{line(210, 390, 210, 230), line(210, 230, 90, 230),
                                    line(90, 230, 90, 390), line(90, 390, 210, 390)};
    auto with_rule = box;
    with_rule.push_back(line(0, 500, 300, 500));
    const auto marks = drawing_marks(with_rule, false);
    ASSERT_TRUE(marks);
    EXPECT_EQ(*marks, (std::vector<PictureBox>{{90, 230, 210, 390}, {0, 500, 300, 500}}));
    EXPECT_FALSE(drawing_marks(box, false));  // one mark: the drawing judged whole
    const auto open = drawing_marks({box[0], box[1], box[2], line(90, 390, 200, 390)}, false);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->size(), 4u);
    const auto three = drawing_marks({box[0], box[1], box[2]}, false);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->size(), 3u);
}

TEST(DrawingMarks, FilledPathMarksItsRectanglesAndOutlines) {
    // Bars as rectangles, then a bar as a closed outline of four lines, then a second outline
    // that does not start where the first ended.
    const auto marks = drawing_marks(
        {rect(100, 200, 100.6, 218), rect(250, 200, 250.6, 218), line(300, 200, 300.6, 200),
         line(300.6, 200, 300.6, 218), line(300.6, 218, 300, 218), line(300, 218, 300, 200),
         line(400, 200, 400.6, 200), line(400.6, 200, 400.6, 218)},
        true);
    ASSERT_TRUE(marks);
    EXPECT_EQ(*marks, (std::vector<PictureBox>{{100, 200, 100.6, 218}, {250, 200, 250.6, 218},
                                               {300, 200, 300.6, 218}, {400, 200, 400.6, 218}}));
}

TEST(DrawingMarks, JudgedWholeUnlessTwoStraightMarks) {
    const PathItem curve{PathItem::Kind::curve, {{0, 0}, {5, 9}, {10, 9}, {15, 0}}};
    const PathItem tilted_quad{PathItem::Kind::quad, {{10, 0}, {20, 10}, {0, 10}, {10, 20}}};
    const PathItem upright_quad{PathItem::Kind::quad, {{0, 0}, {20, 0}, {0, 10}, {20, 10}}};
    const double nan = std::nan("");
    EXPECT_FALSE(drawing_marks({line(0, 0, 100, 0), curve}, false));
    EXPECT_FALSE(drawing_marks({line(0, 0, 100, 0), line(0, 0, 100, 40)}, false));  // slanted
    EXPECT_FALSE(drawing_marks({line(0, 0, 100, 0), tilted_quad}, false));
    EXPECT_FALSE(drawing_marks({line(0, 0, nan, 0), line(0, 5, 100, 5)}, false));
    EXPECT_FALSE(drawing_marks({rect(0, 0, 10, 10)}, false));  // one mark: the drawing itself
    EXPECT_FALSE(drawing_marks({}, false));
    // A filled closed outline is one mark, so the drawing is judged whole.
    EXPECT_FALSE(drawing_marks({line(0, 0, 40, 0), line(40, 0, 40, 30), line(40, 30, 0, 30),
                                line(0, 30, 0, 0)},
                               true));
    // Lines straying less than a point across are straight; quads with upright sides too.
    const auto marks = drawing_marks({line(0, 0, 100, 0.5), upright_quad}, false);
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->size(), 2u);
    EXPECT_EQ(marks->back(), (PictureBox{0, 0, 20, 10}));
}

TEST(ClipTo, PaddingStopsAtThePageBox) {
    const PictureBox page{0, 0, 612, 792};
    EXPECT_EQ(clip_to({-10, 60, 620, 244}, page), (PictureBox{0, 60, 612, 244}));
    EXPECT_EQ(clip_to({10, 20, 30, 40}, page), (PictureBox{10, 20, 30, 40}));
    // Wholly off the page: a box of no size on its edge.
    EXPECT_EQ(clip_to({700, -50, 800, -10}, page), (PictureBox{612, 0, 612, 0}));
}

}  // namespace
}  // namespace tessarik
