#include "tables/edges.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "canvas.hpp"

namespace tessarik {
namespace {

using testing::Canvas;

TEST(AddEdges, BorderBandInTheParent) {
    Canvas<> page(30, 40);
    add_edges(page.view().window(5, 5, 15, 25));
    for (std::ptrdiff_t y = 0; y < 30; ++y)
        for (std::ptrdiff_t x = 0; x < 40; ++x) {
            const bool inside = y >= 5 && y < 15 && x >= 5 && x < 25;
            const bool interior = y >= 8 && y < 12 && x >= 8 && x < 22;
            ASSERT_EQ(page.at(y, x), inside && !interior ? 1 : 0) << y << "," << x;
        }
}

TEST(AddEdges, NarrowWindowsBecomeRule) {
    for (auto [h, w] : {std::pair{5, 20}, std::pair{20, 6}, std::pair{1, 1}, std::pair{0, 3}}) {
        Canvas<std::uint8_t> c(h, w);
        add_edges(c.view());
        for (auto v : c.data) ASSERT_EQ(v, 1) << h << "x" << w;
    }
}

TEST(RuleBounds, FirstAndLastRowsAndColumns) {
    Canvas<> c(20, 30);
    EXPECT_FALSE(rule_bounds(c.view()).has_value());
    EXPECT_FALSE(rule_bounds(c.view().window(0, 0, 0, 30)).has_value());
    c.block(4, 10, 5, 11).block(15, 20, 16, 21).block(9, 5, 10, 6).block(9, 24, 10, 25);
    const auto b = rule_bounds(c.view());
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->first_row, 4);
    EXPECT_EQ(b->last_row, 15);
    EXPECT_EQ(b->first_col, 5);
    EXPECT_EQ(b->last_col, 24);
}

TEST(RuleBounds, StridedViewsReadTheSamePixels) {
    // The transposed view of a raster: its rows are the raster's columns.
    Canvas<> c(20, 30);
    c.block(4, 10, 5, 11).block(15, 20, 16, 21).block(9, 5, 10, 6);
    const RasterView<std::int64_t> transposed(c.data.data(), 30, 20, 1, 30);
    const auto b = rule_bounds(transposed);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->first_row, 5);
    EXPECT_EQ(b->last_row, 20);
    EXPECT_EQ(b->first_col, 4);
    EXPECT_EQ(b->last_col, 15);
}

}  // namespace
}  // namespace tessarik
