#include "tables/cell_layout.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "canvas.hpp"
#include "tiling.hpp"

namespace tessarik {
namespace {

using testing::Canvas;

TEST(TextInset, NearestFifthOfTheHeight) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0}, {2, 0}, {3, 1}, {7, 1}, {8, 2}, {12, 2}, {13, 3}, {-3, -1}};
    for (auto [h, inset] : cases) EXPECT_EQ(text_inset(h), inset) << h;
}

TEST(TextBand, BandInsideTheMaskOnly) {
    Canvas<> mask(20, 30);
    text_band(mask.view(), PixelRect{4, 10, 20, 20}).fill(1);  // rows 12 to 17
    text_band(mask.view(), PixelRect{0, -3, 10, 7}).fill(1);   // band -1..4 cut at the top
    text_band(mask.view(), PixelRect{25, 0, 40, 2}).fill(1);   // cut at the right, full height
    for (std::ptrdiff_t y = 0; y < 20; ++y)
        for (std::ptrdiff_t x = 0; x < 30; ++x) {
            const bool in = (y >= 12 && y < 18 && x >= 4 && x < 20) || (y < 5 && x < 10) ||
                            (y < 2 && x >= 25);
            ASSERT_EQ(mask.at(y, x), in ? 1 : 0) << y << "," << x;
        }
}

TEST(TextBand, FarEdgesDoNotOverflow) {
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    Canvas<> mask(4, 4);
    text_band(mask.view(), PixelRect{lo, 0, hi, 2}).fill(1);  // a full-height band, every column
    text_band(mask.view(), PixelRect{0, hi - 10, 4, hi}).fill(1);  // far below the mask
    for (std::ptrdiff_t y = 0; y < 4; ++y)
        for (std::ptrdiff_t x = 0; x < 4; ++x) ASSERT_EQ(mask.at(y, x), y < 2 ? 1 : 0);
}

// Two rows, two columns; the first cell is merged over both columns.
CellGrid merged_header() {
    return {{{0, 0, 60, 20, 1, 2}, {30, 0, 60, 20, 1, 1}},
            {{0, 20, 30, 40, 1, 1}, {30, 20, 60, 40, 1, 1}}};
}

TEST(CellHolding, FirstCellInReadingOrderEdgesIncluded) {
    const CellGrid g = merged_header();
    EXPECT_EQ(cell_holding(g, 45, 10), (CellIndex{0, 0}));  // merged cell before its slot
    EXPECT_EQ(cell_holding(g, 30, 30), (CellIndex{1, 0}));  // shared edge: the left cell
    EXPECT_EQ(cell_holding(g, 10, 20), (CellIndex{0, 0}));  // shared edge: the upper cell
    EXPECT_FALSE(cell_holding(g, 61, 10));
    EXPECT_FALSE(cell_holding({}, 0, 0));
}

TEST(CellsOfPieces, EachCentreToTheCellHoldingItOwnCellFirst) {
    const CellGrid g = merged_header();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<double, double>> centres = {
        {45, 30},   // inside its box's own cell
        {15, 30},   // across the rule: the cell holding it
        {30, 30},   // on the rule beside its box's cell: stays with the box
        {45, 10},   // above: the merged cell before its slot
        {70, 30},   // past the last rule: no cell holds it
        {nan, 30}};
    const CellIndex home{1, 1};
    EXPECT_EQ(cells_of_pieces(g, home, centres),
              (std::vector<CellIndex>{home, {1, 0}, home, {0, 0}, home, home}));
    EXPECT_EQ(cells_of_pieces(g, CellIndex{1, 0}, {{30, 30}}), (std::vector<CellIndex>{{1, 0}}));
    // The merged cell over its slot shares places with the slot's own cell: no rule parts them.
    EXPECT_EQ(cells_of_pieces(g, CellIndex{0, 1}, {{15, 10}}), (std::vector<CellIndex>{{0, 1}}));
    EXPECT_TRUE(cells_of_pieces(g, home, {}).empty());
}

TEST(KeptCellHolding, TheCellThatCoversThePlaceNotTheCoveredOne) {
    // The merged header covers its slot's own cell, which holds no text.
    const PrunedGrid p = prune_cells(merged_header(), {{true, false}, {true, true}});
    EXPECT_EQ(kept_cell_holding(p, 45, 10), (CellIndex{0, 0}));
    EXPECT_EQ(kept_cell_holding(p, 45, 30), (CellIndex{1, 1}));
    EXPECT_FALSE(kept_cell_holding(p, 70, 10));
    EXPECT_FALSE(kept_cell_holding(PrunedGrid{}, 0, 0));
}

TEST(NearestCell, ClosestRectangleFirstOnTies) {
    const CellGrid g = merged_header();
    EXPECT_EQ(nearest_cell(g, 70, 35), (CellIndex{1, 1}));
    EXPECT_EQ(nearest_cell(g, -5, 20), (CellIndex{0, 0}));
    EXPECT_EQ(nearest_cell(g, 15, 30), (CellIndex{1, 0}));
    EXPECT_FALSE(nearest_cell({}, 0, 0));
}

using Spans = std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>>;
using Filled = std::vector<std::vector<bool>>;

Spans spans_of(const PrunedGrid& p) {
    Spans out;
    for (const auto& row : p.cells) {
        auto& spans = out.emplace_back();
        for (const CellRect& c : row) spans.emplace_back(c.row_span, c.col_span);
    }
    return out;
}

TEST(PruneCells, MergedCellOverADroppedRowLosesThatRow) {
    // Column 0 merged over three rows; row 1 receives no text.
    const CellGrid g = {{{0, 0, 10, 30, 3, 1}, {10, 0, 20, 10, 1, 1}},
                        {{0, 10, 10, 30, 2, 1}, {10, 10, 20, 20, 1, 1}},
                        {{0, 20, 10, 30, 1, 1}, {10, 20, 20, 30, 1, 1}}};
    const Filled filled = {{true, true}, {false, false}, {false, true}};
    const PrunedGrid p = prune_cells(g, filled);
    EXPECT_EQ(p.rows, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(p.cols, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(spans_of(p), (Spans{{{2, 1}, {1, 1}}, {{0, 0}, {1, 1}}}));
    EXPECT_TRUE(testing::tiles(g, filled, p));
}

TEST(PruneCells, DroppedColumnShrinksColumnSpans) {
    // A header merged over three columns; the middle column holds no text.
    const CellGrid g = {{{0, 0, 30, 10, 1, 3}, {10, 0, 30, 10, 1, 2}, {20, 0, 30, 10, 1, 1}},
                        {{0, 10, 10, 20, 1, 1}, {10, 10, 20, 20, 1, 1}, {20, 10, 30, 20, 1, 1}}};
    const Filled filled = {{true, false, false}, {true, false, true}};
    const PrunedGrid p = prune_cells(g, filled);
    EXPECT_EQ(p.cols, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(spans_of(p), (Spans{{{1, 2}, {0, 0}}, {{1, 1}, {1, 1}}}));
    EXPECT_TRUE(testing::tiles(g, filled, p));
}

TEST(PruneCells, EmptyMergedCellStillCoversItsArea) {
    // A 2 x 2 merged cell without text over the first two columns of rows 0 and 1.
    const CellGrid g = {{{0, 0, 20, 20, 2, 2}, {10, 0, 20, 20, 2, 1}, {20, 0, 30, 10, 1, 1}},
                        {{0, 10, 20, 20, 1, 2}, {10, 10, 20, 20, 1, 1}, {20, 10, 30, 20, 1, 1}},
                        {{0, 20, 10, 30, 1, 1}, {10, 20, 20, 30, 1, 1}, {20, 20, 30, 30, 1, 1}}};
    const Filled filled = {{false, false, true}, {false, false, true}, {true, true, true}};
    const PrunedGrid p = prune_cells(g, filled);
    EXPECT_EQ(spans_of(p), (Spans{{{2, 2}, {0, 0}, {1, 1}},
                                  {{0, 0}, {0, 0}, {1, 1}},
                                  {{1, 1}, {1, 1}, {1, 1}}}));
    EXPECT_TRUE(testing::tiles(g, filled, p));
}

// Merged areas that cross: the walk of one cell runs into a place another kept cell holds.
// The cell gives that place up, and with it the smallest part of its area that frees it.
TEST(PruneCells, CrossingAreasGiveWayToThePlacesOtherCellsHold) {
    struct Case {
        const char* name;
        CellGrid grid;
        Filled filled;
        std::vector<std::vector<CellRect>> expected;
    };
    const Case cases[] = {
        // The first column has no text. The middle column's top cell ("c") runs down into the
        // place whose own cell runs right under the last column's top cell ("d") and takes the
        // text beneath it ("e"): c keeps its own row only.
        {"down into a cell with text",
         {{{0, 0, 100, 30}, {100, 0, 200, 57, 2, 1}, {200, 0, 297, 30}},
          {{0, 30, 100, 57}, {100, 30, 297, 57, 1, 2}, {200, 30, 297, 57}}},
         {{false, true, true}, {false, true, false}},
         {{{100, 0, 200, 30}, {200, 0, 297, 30}},
          {{100, 30, 297, 57, 1, 2}, {200, 30, 297, 57, 0, 0}}}},
        // The cell above runs down into the empty place first, so the cell left of it, running
        // right into it too, keeps its own column.
        {"right into a covered place",
         {{{0, 0, 40, 30}, {40, 0, 80, 60, 2, 1}}, {{0, 30, 80, 60, 1, 2}, {40, 30, 80, 60}}},
         {{true, true}, {true, false}},
         {{{0, 0, 40, 30}, {40, 0, 80, 60, 2, 1}}, {{0, 30, 40, 60}, {40, 30, 80, 60, 0, 0}}}},
        // A 2 x 2 area whose far place holds text: a row or a column frees it alike, and the
        // cell keeps its row.
        {"text in the far corner",
         {{{0, 0, 80, 60, 2, 2}, {40, 0, 80, 30}, {80, 0, 120, 30}},
          {{0, 30, 40, 60}, {40, 30, 120, 60, 1, 2}, {80, 30, 120, 60}}},
         {{true, false, true}, {false, true, false}},
         {{{0, 0, 80, 30, 1, 2}, {40, 0, 80, 30, 0, 0}, {80, 0, 120, 30}},
          {{0, 30, 40, 60}, {40, 30, 120, 60, 1, 2}, {80, 30, 120, 60, 0, 0}}}},
        // A 3 x 2 area with text in its second row's second place: the first column keeps
        // three places, more than the first row's two.
        {"the larger part stays",
         {{{0, 0, 80, 90, 3, 2}, {40, 0, 80, 30}, {80, 0, 120, 30}},
          {{0, 30, 40, 60}, {40, 30, 120, 60, 1, 2}, {80, 30, 120, 60}},
          {{0, 60, 40, 90}, {40, 60, 80, 90}, {80, 60, 120, 90}}},
         {{true, false, true}, {false, true, false}, {false, false, true}},
         {{{0, 0, 40, 90, 3, 1}, {40, 0, 80, 30}, {80, 0, 120, 30}},
          {{0, 30, 40, 60, 0, 0}, {40, 30, 120, 60, 1, 2}, {80, 30, 120, 60, 0, 0}},
          {{0, 60, 40, 90, 0, 0}, {40, 60, 80, 90}, {80, 60, 120, 90}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const PrunedGrid p = prune_cells(k.grid, k.filled);
        EXPECT_EQ(p.cells, k.expected);
        EXPECT_TRUE(testing::tiles(k.grid, k.filled, p));
    }
}

// Before the text of the places a cut-back cell gives up has moved, no row or column may be
// dropped: the text may lie in a row that holds none of its own.
TEST(CutBackCells, EveryRowAndColumnStays) {
    // "down into a cell with text" above: the first column and, but for the text c gives up,
    // the second row hold no text.
    const CellGrid g = {{{0, 0, 100, 30}, {100, 0, 200, 57, 2, 1}, {200, 0, 297, 30}},
                        {{0, 30, 100, 57}, {100, 30, 297, 57, 1, 2}, {200, 30, 297, 57}}};
    const Filled filled = {{false, true, true}, {false, false, false}};
    const PrunedGrid p = cut_back_cells(g, filled);
    EXPECT_EQ(p.rows, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(p.cols, (std::vector<std::size_t>{0, 1, 2}));
    // c keeps both rows now; the place under d is its own.
    EXPECT_EQ(spans_of(p), (Spans{{{1, 1}, {2, 1}, {1, 1}}, {{1, 1}, {0, 0}, {1, 1}}}));
    EXPECT_EQ(prune_cells(g, filled).rows, (std::vector<std::size_t>{0}));
}

TEST(PruneCells, NoTextLeavesNothing) {
    const PrunedGrid p = prune_cells(merged_header(), {{false, false}, {false, false}});
    EXPECT_TRUE(p.rows.empty() && p.cols.empty() && p.cells.empty());
    EXPECT_TRUE(prune_cells({}, {}).cells.empty());
}

}  // namespace
}  // namespace tessarik
