#include "page/cells.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

}  // namespace
}  // namespace tessarik
