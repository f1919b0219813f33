#include "page/cells.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace tessarik {
namespace {

TEST(RoundOutward, DownOnTheLeftAndTopUpOnTheRightAndBottom) {
    const Outward o = round_outward(0.5, -1.5, 2.5, -0.5);
    EXPECT_EQ(o.x, 0.0);
    EXPECT_EQ(o.y, -2.0);
    EXPECT_EQ(o.r, 3.0);
    EXPECT_EQ(o.b, -0.0);
    const double inf = std::numeric_limits<double>::infinity();
    const Outward odd = round_outward(std::nan(""), -inf, inf, 1e300);
    EXPECT_TRUE(std::isnan(odd.x));
    EXPECT_EQ(odd.y, -inf);
    EXPECT_EQ(odd.r, inf);
    EXPECT_EQ(odd.b, 1e300);
}

TEST(OutwardCells, CoverTheBoxAndStayOnFarCellsForUntrustedEdges) {
    struct Case {
        double x, y, r, b;
        CellBox expected;
    };
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {10, 20, 30, 25, {10, 20, 30, 25}},
        {10.5, 20.2, 30.1, 25.9, {10, 20, 31, 26}},
        {-0.5, -3.2, -1.0001, 5, {-1, -4, -1, 5}},
        // NaN names no cell and stands at 0; far and infinite edges stop at the far cells.
        {nan, 2, 10, nan, {0, 2, 10, 0}},
        {-1e30, -inf, 1e30, inf, {-kFarCell, -kFarCell, kFarCell, kFarCell}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outward_cells(c.x, c.y, c.r, c.b), c.expected)
            << c.x << " " << c.y << " " << c.r << " " << c.b;
}

TEST(BoxesInWindow, CutToTheWindowInItsOwnCells) {
    const std::vector<CellBox> boxes = {{5, 0, 6, 99}, {0, 20, 99, 21}, {50, 50, 60, 60},
                                        {11, 30, 11, 40}};
    // The window covers columns 10..40 and rows 10..49.
    EXPECT_EQ(boxes_in_window(boxes, {10, 10, 40, 49}),
              (std::vector<CellBox>{{0, 10, 30, 11}, {1, 20, 1, 30}}));
    EXPECT_TRUE(boxes_in_window({}, {0, 0, 9, 9}).empty());
}

TEST(MarkedRuns, AreTheRunsOfEqualValuesRowByRow) {
    std::vector<std::uint8_t> cells = {
        0, 1, 1, 0, 2,  //
        3, 3, 1, 1, 1,  //
        0, 0, 0, 0, 0,  //
        255, 0, 0, 0, 7,
    };
    const RasterView<std::uint8_t> raster(cells.data(), 4, 5);
    const std::vector<MarkedCells> expected = {
        {{1, 0, 2, 0}, 1}, {{4, 0, 4, 0}, 2}, {{0, 1, 1, 1}, 3}, {{2, 1, 4, 1}, 1},
        {{0, 3, 0, 3}, 255}, {{4, 3, 4, 3}, 7},
    };
    EXPECT_EQ(marked_runs(raster), expected);
    // A window counts from its own corner.
    EXPECT_EQ(marked_runs(raster.window(1, 1, 4, 3)),
              (std::vector<MarkedCells>{{{0, 0, 0, 0}, 3}, {{1, 0, 1, 0}, 1}}));
    EXPECT_TRUE(marked_runs(raster.window(2, 0, 3, 5)).empty());
    // A walk stopped at a limit gives the first runs up to it.
    for (const std::size_t limit : {0U, 1U, 3U, 6U, 7U}) {
        SCOPED_TRACE(limit);
        const std::size_t kept = std::min(limit, expected.size());
        EXPECT_EQ(marked_runs(raster, limit),
                  std::vector<MarkedCells>(expected.begin(), expected.begin() + kept));
    }
}

TEST(MarkedRuns, PaintedIntoZeroGiveTheRasterBack) {
    for (const unsigned seed : {1U, 2U, 3U}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const std::ptrdiff_t rows = 37, cols = 53;
        std::vector<std::int64_t> cells(static_cast<std::size_t>(rows * cols));
        // Mostly zero, with runs of several values, some reaching the raster's edges.
        for (auto& c : cells) c = rng() % 4 == 0 ? 0 : static_cast<std::int64_t>(rng() % 3);
        const RasterView<std::int64_t> raster(cells.data(), rows, cols);
        std::vector<std::int64_t> painted(cells.size(), 0);
        const RasterView<std::int64_t> again(painted.data(), rows, cols);
        for (const MarkedCells& m : marked_runs(raster)) paint_cells(again, m.cells, m.value);
        EXPECT_EQ(painted, cells);
    }
}

}  // namespace
}  // namespace tessarik
