#include "tables/cell_grid.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "canvas.hpp"
#include "tiling.hpp"

namespace tessarik {
namespace {

using testing::Canvas;
using testing::tiles_with_text_everywhere;
using testing::tiles_with_text_in;
using I64 = std::vector<std::int64_t>;

CellRect cell(std::int64_t x, std::int64_t y, std::int64_t r, std::int64_t b,
              std::int64_t row_span = 1, std::int64_t col_span = 1) {
    return CellRect{x, y, r, b, row_span, col_span};
}

Canvas<> bordered(std::ptrdiff_t h = 40, std::ptrdiff_t w = 60) {
    Canvas<> c(h, w);
    c.border();
    return c;
}

// The boundaries a grid yields, read back from its cells.
I64 row_starts(const CellGrid& g) {
    I64 out;
    for (const auto& row : g) out.push_back(row.front().y);
    return out;
}
I64 col_starts(const CellGrid& g) {
    I64 out;
    for (const auto& c : g.front()) out.push_back(c.x);
    return out;
}

TEST(FindCellsFromGrid, EmptyOrRulelessWindowsGiveNoCells) {
    Canvas<> zeros(40, 60);
    Canvas<> lone_rule(40, 60);
    lone_rule.hline(20);  // rows only: no column boundary but 0
    for (auto view : {zeros.view(), zeros.view().window(0, 0, 0, 60),
                      zeros.view().window(0, 0, 40, 0), lone_rule.view()})
        EXPECT_TRUE(find_cells_from_grid(view).empty());
    EXPECT_EQ(zeros.data, std::vector<std::int64_t>(40 * 60, 0));
}

TEST(FindCellsFromGrid, BorderOnlyGivesOneCell) {
    auto c = bordered();
    EXPECT_EQ(find_cells_from_grid(c.view()), CellGrid{{cell(0, 0, 57, 37)}});
}

TEST(FindCellsFromGrid, MissingRuleMergesSlots) {
    auto c = bordered();
    c.hline(20).vline(30, 20);  // the vertical rule runs only below the horizontal one
    const CellGrid expected = {
        {cell(0, 0, 57, 20, 1, 2), cell(30, 0, 57, 20)},
        {cell(0, 20, 30, 37), cell(30, 20, 57, 37)},
    };
    EXPECT_EQ(find_cells_from_grid(c.view()), expected);
    EXPECT_TRUE(tiles_with_text_everywhere(expected));
}

TEST(FindCellsFromGrid, RowSpanFromMissingHorizontalRule) {
    auto c = bordered(60, 60);
    c.vline(30).hline(30, 30);  // the left column has no rule at row 30
    const CellGrid expected = {
        {cell(0, 0, 30, 57, 2, 1), cell(30, 0, 57, 30)},
        {cell(0, 30, 30, 57), cell(30, 30, 57, 57)},
    };
    EXPECT_EQ(find_cells_from_grid(c.view()), expected);
    EXPECT_TRUE(tiles_with_text_everywhere(expected));
}

// A cell takes in no slot across a rule: rules that close only some of the rows or columns
// a cell would span stop it there.
TEST(FindCellsFromGrid, CellsStopAtRulesOfEveryRowAndColumnTheySpan) {
    struct Case {
        const char* name;
        Canvas<> canvas;
        CellGrid expected;
    };
    // A shaded row (rows 20 to 40) whose fill under its first cell reads as a bar at row 26,
    // with its column separators drawn only below that bar: the values' cells are the slots
    // below the bar, and the sliver above it stays a row of its own.
    auto shaded = bordered(60, 100);
    shaded.hline(20).hline(40).block(26, 3, 31, 35);
    for (std::ptrdiff_t x : {40, 70}) shaded.vline(x, 0, 20).vline(x, 26, 40).vline(x, 40, 60);
    // Rules from the middle point right and down only: the slot they box in is no part of
    // the cell above it or left of it.
    auto walled_corner = bordered(60, 60);
    walled_corner.hline(30, 30).vline(30, 30);
    // A vertical rule over the top row only, a horizontal one right of it: the first column
    // spans both rows, and does not reach past the rule that closes its top row.
    auto closed_above = bordered(60, 60);
    closed_above.vline(30, 0, 30).hline(30, 30);
    // Separators painted cell by cell at each row's own text gap: the second row's lies three
    // columns left of the boundary the other rows give (too short a rule to give one of its
    // own), and still closes its cell.
    auto uneven_gaps = bordered(220, 100);
    CellGrid uneven_cells;
    for (std::ptrdiff_t y = 0; y < 220; y += 22) {
        if (y > 0) uneven_gaps.hline(y);
        uneven_gaps.vline(y == 22 ? 47 : 50, y, y + 22);
        const std::int64_t b = y + 22 < 220 ? y + 22 : 217;
        uneven_cells.push_back({cell(0, y, 50, b), cell(50, y, 97, b)});
    }
    const Case cases[] = {
        {"uneven gaps", uneven_gaps, uneven_cells},
        {"shaded row", shaded,
         {{cell(0, 0, 40, 20), cell(40, 0, 70, 20), cell(70, 0, 97, 20)},
          {cell(0, 20, 97, 26, 1, 3), cell(40, 20, 97, 26, 1, 2), cell(70, 20, 97, 26)},
          {cell(0, 26, 40, 40), cell(40, 26, 70, 40), cell(70, 26, 97, 40)},
          {cell(0, 40, 40, 57), cell(40, 40, 70, 57), cell(70, 40, 97, 57)}}},
        {"walled corner", walled_corner,
         {{cell(0, 0, 57, 30, 1, 2), cell(30, 0, 57, 30)},
          {cell(0, 30, 30, 57), cell(30, 30, 57, 57)}}},
        {"closed above", closed_above,
         {{cell(0, 0, 30, 57, 2, 1), cell(30, 0, 57, 30)},
          {cell(0, 30, 30, 57), cell(30, 30, 57, 57)}}},
    };
    for (auto k : cases) {
        EXPECT_EQ(find_cells_from_grid(k.canvas.view()), k.expected) << k.name;
        EXPECT_TRUE(tiles_with_text_everywhere(k.expected)) << k.name;
    }
}

// Two merged areas that cross: the middle column's top cell runs down into the place whose
// own cell runs right under the last column's top cell. The grid keeps both walks; once text
// is in, the kept cells still tile.
TEST(FindCellsFromGrid, CrossingMergedAreasStillTileOnceTextIsIn) {
    auto c = bordered(60, 300);
    c.hline(30, 0, 100).vline(100).vline(200, 0, 30);
    const CellGrid expected = {
        {cell(0, 0, 100, 30), cell(100, 0, 200, 57, 2, 1), cell(200, 0, 297, 30)},
        {cell(0, 30, 100, 57), cell(100, 30, 297, 57, 1, 2), cell(200, 30, 297, 57)},
    };
    EXPECT_EQ(find_cells_from_grid(c.view()), expected);
    EXPECT_TRUE(tiles_with_text_everywhere(expected));
    // Text in the last column only: its lower slot's text goes to the cell running right.
    EXPECT_TRUE(tiles_with_text_in(expected, [](std::size_t, std::size_t j) { return j == 2; }));
}

TEST(FindCellsFromGrid, CloseRulesGroup) {
    struct Case {
        std::ptrdiff_t first, second;
        bool vertical;
        I64 starts;
    };
    const Case cases[] = {
        {20, 25, false, {0, 20, 57}},      // rows 5 apart: one boundary at the upper rule
        {20, 26, false, {0, 20, 26, 57}},  // 6 apart: two
        {20, 30, true, {0, 25, 57}},       // columns 10 apart: one doubled rule, its middle
        {20, 31, true, {0, 20, 31, 57}},   // 11 apart: two
    };
    for (const auto& k : cases) {
        auto c = bordered(60, 60);
        if (k.vertical)
            c.vline(k.first).vline(k.second);
        else
            c.hline(k.first).hline(k.second);
        const auto g = find_cells_from_grid(c.view());
        ASSERT_FALSE(g.empty()) << k.first << "," << k.second;
        I64 starts = k.vertical ? col_starts(g) : row_starts(g);
        starts.push_back(k.vertical ? g.front().back().r : g.back().front().b);
        EXPECT_EQ(starts, k.starts) << k.first << "," << k.second;
    }
}

TEST(FindCellsFromGrid, DoubleRuleIsThinnedInTheParentRaster) {
    // The window is a view into a larger raster, offset by (5, 7).
    Canvas<> page(50, 75);
    auto grid = page.view().window(5, 7, 45, 67);
    grid.fill(0, 0, 3, 60, 1);
    grid.fill(37, 0, 40, 60, 1);
    grid.fill(0, 0, 40, 3, 1);
    grid.fill(0, 57, 40, 60, 1);
    grid.fill(0, 28, 40, 29, 1);
    grid.fill(0, 32, 40, 33, 1);
    page.block(0, 0, 5, 75);  // outside the window: must stay as it is

    EXPECT_EQ(find_cells_from_grid(grid),
              (CellGrid{{cell(0, 0, 30, 37), cell(30, 0, 57, 37)}}));
    for (std::ptrdiff_t y = 0; y < 40; ++y)
        for (std::ptrdiff_t x = 28; x < 35; ++x) {
            const bool border_row = y < 3 || y >= 37;
            const std::int64_t want = border_row || x == 29 || x == 30;
            ASSERT_EQ(page.at(y + 5, x + 7), want) << "window row " << y << " column " << x;
        }
    EXPECT_EQ(page.at(0, 0), 1);
    EXPECT_EQ(page.at(45, 35), 0);
}

TEST(FindCellsFromGrid, DoubleRuleAtEitherEdgeKeepsItsBoundaryInside) {
    auto left = bordered();
    left.vline(7);
    EXPECT_EQ(find_cells_from_grid(left.view()), CellGrid{{cell(1, 0, 57, 37)}});
    auto right = bordered();
    right.vline(52);
    EXPECT_EQ(find_cells_from_grid(right.view()), CellGrid{{cell(0, 0, 57, 37)}});
}

TEST(FindCellsFromGrid, OpenSideStopsAtTheLastBoundary) {
    // The rule at row 52 joins the bottom border's group, so the last row boundary is 52 and
    // the slot right of column 45 finds no rule below it: the walk stops there.
    auto c = bordered(60, 60);
    c.vline(45).hline(52, 3, 41);
    EXPECT_EQ(find_cells_from_grid(c.view()),
              (CellGrid{{cell(0, 0, 45, 52), cell(45, 0, 57, 52)}}));

    // No border, and the last vertical rule only below row 20: the slot left of it is open
    // to the right at the last column boundary.
    Canvas<> open(40, 60);
    open.hline(0).hline(20).vline(0).vline(30).vline(45, 20);
    EXPECT_EQ(find_cells_from_grid(open.view()),
              (CellGrid{{cell(0, 0, 30, 20), cell(30, 0, 45, 20)}}));
}

TEST(FindCellsFromGrid, PixelTypesAgree) {
    Canvas<std::int64_t> wide = bordered();
    wide.hline(20).vline(30, 20);
    Canvas<std::uint8_t> narrow(40, 60);
    Canvas<double> real(40, 60);
    auto flags = std::make_unique<bool[]>(wide.data.size());  // vector<bool> has no data()
    for (std::size_t i = 0; i < wide.data.size(); ++i) {
        narrow.data[i] = static_cast<std::uint8_t>(wide.data[i]);
        flags[i] = wide.data[i] != 0;
        real.data[i] = static_cast<double>(wide.data[i]);
    }
    const auto expected = find_cells_from_grid(wide.view());
    EXPECT_EQ(find_cells_from_grid(narrow.view()), expected);
    EXPECT_EQ(find_cells_from_grid(RasterView<bool>(flags.get(), 40, 60)), expected);
    EXPECT_EQ(find_cells_from_grid(real.view()), expected);
}

// A scanned table as the rule masks leave it: a 3-row by 3-column window 200 x 300 whose rules
// are `thick` pixels thick (a scan's thin rules thickened by the masks), the inner ones drifting
// `drift` pixels down (right) over the window's width (height), as on a page scanned a little
// turned. The inner rules begin at rows 60, 120 and columns 100, 200.
struct Scan {
    Canvas<> canvas{200, 300};
    int thick, drift;

    Scan(int thick_, int drift_) : thick(thick_), drift(drift_) {
        canvas.block(0, 0, thick, 300).block(200 - thick, 0, 200, 300);
        canvas.block(0, 0, 200, thick).block(0, 300 - thick, 200, 300);
        for (int y0 : {60, 120})
            for (int x = 0; x < 300; ++x) {
                const int y = y0 + x * drift / 300;
                canvas.block(y, x, y + thick, x + 1);
            }
        for (int x0 : {100, 200})
            for (int y = 0; y < 200; ++y) {
                const int x = x0 + y * drift / 200;
                canvas.block(y, x, y + 1, x + thick);
            }
    }

    // Erases the vertical rule right of column slot `col` where it runs along row slot `row`.
    Scan& open_right(int row, int col) {
        const int x0 = (col + 1) * 100, y0 = row == 0 ? thick : row * 60 + thick + drift;
        canvas.view().fill(y0, x0 - 1, (row + 1) * 60, x0 + thick + drift + 1, 0);
        return *this;
    }
    // Erases the horizontal rule under row slot `row` where it runs along column slot `col`,
    // up to the vertical rule left of it.
    Scan& open_below(int row, int col) {
        const int y0 = (row + 1) * 60, x0 = col * 100 + thick + drift - 1;
        const int x1 = col == 2 ? 300 - thick : (col + 1) * 100;
        canvas.view().fill(y0 - 1, x0, y0 + thick + drift + 1, x1, 0);
        return *this;
    }
};

// The spans of a grid's cells, row by row.
std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> spans(const CellGrid& g) {
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> out;
    for (const auto& row : g) {
        out.emplace_back();
        for (const CellRect& c : row) out.back().emplace_back(c.row_span, c.col_span);
    }
    return out;
}

// Rules 10 pixels thick (a scan's thin rule once the masks thicken it) and rules drifting 7
// pixels over the table (a page turned a third of a degree): every rule still gives one
// boundary, and a cell spans what its missing rules open, no more and no less.
TEST(FindCellsFromGrid, ScannedRulesThickAndOffTheLineKeepTheirCellsAndSpans) {
    struct Case {
        const char* name;
        int thick, drift;
    };
    for (const Case& k : {Case{"thick", 10, 0}, Case{"drifting", 8, 7}, Case{"both", 12, 7}}) {
        SCOPED_TRACE(k.name);
        const auto plain =
            find_cells_from_grid(Scan(k.thick, k.drift).canvas.view(), RuleMarks::scanned);
        ASSERT_EQ(plain.size(), 3u);
        ASSERT_EQ(plain.front().size(), 3u);
        EXPECT_EQ(spans(plain), decltype(spans(plain))(3, {{1, 1}, {1, 1}, {1, 1}}));

        // A header cell over the first two columns, and a cell down the last column's two
        // lower rows.
        Scan merged(k.thick, k.drift);
        merged.open_right(0, 0).open_below(1, 2);
        const auto g = find_cells_from_grid(merged.canvas.view(), RuleMarks::scanned);
        ASSERT_EQ(g.size(), 3u);
        EXPECT_EQ(spans(g), (decltype(spans(g)){{{1, 2}, {1, 1}, {1, 1}},
                                                {{1, 1}, {1, 1}, {2, 1}},
                                                {{1, 1}, {1, 1}, {1, 1}}}));
        EXPECT_TRUE(tiles_with_text_everywhere(g));
    }
}

// In a dense scanned table the thick rules take more rows than any one level of the rows
// between them (crossed by separators that differ from row to row): the rows between are
// still the floor, and every rule a boundary.
TEST(FindCellsFromGrid, ThickRulesOutnumberingEachLevelBetweenThemStayRules) {
    Canvas<> c(400, 200);
    c.border();
    I64 expected{0};
    for (int y = 20, k = 0; y < 390; y += 20, ++k) {
        c.block(y, 0, y + 9, 200);
        expected.push_back(y);
        for (int j = 0; j < k % 7; ++j)  // separators of the row's own, more in each
            c.vline(110 + 10 * j, y + 9, std::min(y + 20, 397));
    }
    c.vline(100);
    const auto g = find_cells_from_grid(c.view(), RuleMarks::scanned);
    EXPECT_EQ(row_starts(g), expected);
}

// Drawn rules keep the grid they always had: the probes of a slot's sides begin 5 pixels past
// the rules along its top and left, which a scan's thick rule reaches past, closing every side.
TEST(FindCellsFromGrid, DrawnRulesAreNotReadAsAScansRules) {
    Scan merged(10, 0);
    merged.open_right(0, 0).open_below(1, 2);
    const auto drawn = find_cells_from_grid(merged.canvas.view());
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(spans(drawn), decltype(spans(drawn))(3, {{1, 1}, {1, 1}, {1, 1}}));
}

// Random ruled tables: full-length rules 1 to 3 pixels thick inside the border, with random
// rectangular merged cells whose inner rules are erased. Every slot's cell is known: from the
// slot to the far corner of the merged cell holding it.
TEST(FindCellsFromGrid, MergedCellsOfFullRulesAreReadWhole) {
    const std::uint32_t base_seed = 20260426;
    for (std::uint32_t round = 0; round < 300; ++round) {
        const std::uint32_t seed = base_seed + round;
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Rule starts and thicknesses; the last entry is the border's far rule.
        auto rules = [&](int slots, int min_step, int max_step, I64& starts, I64& thick) {
            starts = {0};
            thick = {3};
            for (int k = 0; k < slots; ++k) {
                starts.push_back(starts.back() + pick(min_step, max_step));
                thick.push_back(k + 1 == slots ? 3 : pick(1, 3));
            }
        };
        I64 ys, th, xs, tv;
        rules(pick(1, 6), 14, 30, ys, th);
        rules(pick(1, 6), 16, 40, xs, tv);
        const std::size_t nr = ys.size() - 1, nc = xs.size() - 1;
        Canvas<> c(ys.back() + 3, xs.back() + 3);
        for (std::size_t i = 0; i <= nr; ++i) c.block(ys[i], 0, ys[i] + th[i], c.cols);
        for (std::size_t j = 0; j <= nc; ++j) c.block(0, xs[j], c.rows, xs[j] + tv[j]);

        // The far slot of the merged cell over each slot; a merge is kept when its slots are
        // free and no inner rule loses more than half its length.
        std::vector<std::vector<std::pair<std::size_t, std::size_t>>> far(nr);
        std::vector<std::vector<bool>> taken(nr, std::vector<bool>(nc, false));
        I64 row_cut(nr + 1, 0), col_cut(nc + 1, 0);
        for (std::size_t i = 0; i < nr; ++i)
            for (std::size_t j = 0; j < nc; ++j) far[i].emplace_back(i, j);
        for (std::size_t i = 0; i < nr; ++i)
            for (std::size_t j = 0; j < nc; ++j) {
                if (taken[i][j] || pick(0, 2) != 0) continue;
                const std::size_t m = std::min(nr - 1, i + std::size_t(pick(0, 2)));
                const std::size_t n = std::min(nc - 1, j + std::size_t(pick(0, 2)));
                bool free = true;
                for (std::size_t a = i; a <= m; ++a)
                    for (std::size_t b = j; b <= n; ++b) free = free && !taken[a][b];
                const std::int64_t width = xs[n + 1] - xs[j], height = ys[m + 1] - ys[i];
                for (std::size_t a = i + 1; a <= m; ++a)
                    free = free && 2 * (row_cut[a] + width) <= c.cols;
                for (std::size_t b = j + 1; b <= n; ++b)
                    free = free && 2 * (col_cut[b] + height) <= c.rows;
                if (!free) continue;
                for (std::size_t a = i; a <= m; ++a)
                    for (std::size_t b = j; b <= n; ++b) {
                        taken[a][b] = true;
                        far[a][b] = {m, n};
                    }
                for (std::size_t a = i + 1; a <= m; ++a) row_cut[a] += width;
                for (std::size_t b = j + 1; b <= n; ++b) col_cut[b] += height;
                c.view().fill(ys[i] + th[i], xs[j] + tv[j], ys[m + 1], xs[n + 1], 0);
            }
        CellGrid expected(nr);
        for (std::size_t i = 0; i < nr; ++i)
            for (std::size_t j = 0; j < nc; ++j) {
                const auto [m, n] = far[i][j];
                expected[i].push_back(cell(xs[j], ys[i], xs[n + 1], ys[m + 1],
                                           std::int64_t(m - i + 1), std::int64_t(n - j + 1)));
            }
        EXPECT_EQ(find_cells_from_grid(c.view()), expected) << "seed " << seed;
        EXPECT_TRUE(tiles_with_text_in(expected, [&](std::size_t, std::size_t) { return pick(0, 1); }))
            << "seed " << seed;
    }
}

// Random rule rasters: rules of random length and thickness, sometimes a border, sometimes
// noise. The grid must always be empty or rectangular with every span inside it.
TEST(FindCellsFromGrid, RandomRulesGiveRectangularGrids) {
    const std::uint32_t base_seed = 20261214;
    for (std::uint32_t round = 0; round < 400; ++round) {
        const std::uint32_t seed = base_seed + round;
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        Canvas<> c(pick(0, 90), pick(0, 90));
        if (c.rows > 0 && c.cols > 0) {
            if (pick(0, 1)) c.border();
            for (int k = pick(0, 12); k > 0; --k) {
                const std::ptrdiff_t thick = pick(1, 3);
                const std::ptrdiff_t y = pick(0, int(c.rows) - 1), x = pick(0, int(c.cols) - 1);
                if (pick(0, 1))  // a horizontal rule through (y, x)
                    c.block(y, pick(0, int(x)), y + thick, pick(int(x) + 1, int(c.cols)));
                else
                    c.block(pick(0, int(y)), x, pick(int(y) + 1, int(c.rows)), x + thick);
            }
            for (int k = pick(0, 20); k > 0; --k) {  // specks
                const std::ptrdiff_t y = pick(0, int(c.rows) - 1), x = pick(0, int(c.cols) - 1);
                c.block(y, x, y + 1, x + 1);
            }
        }
        const auto g = find_cells_from_grid(c.view());
        SCOPED_TRACE("seed " + std::to_string(seed) + " size " + std::to_string(c.rows) + "x" +
                     std::to_string(c.cols));
        if (g.empty()) continue;
        const std::size_t nrows = g.size(), ncols = g.front().size();
        ASSERT_GT(ncols, 0u);
        for (std::size_t i = 0; i < nrows; ++i) {
            ASSERT_EQ(g[i].size(), ncols) << "row " << i;
            for (std::size_t j = 0; j < ncols; ++j) {
                const CellRect& k = g[i][j];
                ASSERT_GE(k.row_span, 1);
                ASSERT_GE(k.col_span, 1);
                ASSERT_LE(i + std::size_t(k.row_span), nrows) << "cell " << i << "," << j;
                ASSERT_LE(j + std::size_t(k.col_span), ncols) << "cell " << i << "," << j;
                ASSERT_EQ(k.y, g[i].front().y);
                ASSERT_EQ(k.x, g.front()[j].x);
                ASSERT_LT(k.x, k.r);
                ASSERT_LT(k.y, k.b);
                ASSERT_LE(k.r, c.cols);
                ASSERT_LE(k.b, c.rows);
            }
        }
        EXPECT_TRUE(tiles_with_text_everywhere(g));
        EXPECT_TRUE(tiles_with_text_in(g, [&](std::size_t, std::size_t) { return pick(0, 2) == 0; }));
    }
}

}  // namespace
}  // namespace tessarik
