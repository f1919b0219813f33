/*
 * Exercises RasterView, a strided view over elements it does not own: windows write into the
 * parent's memory and are clamped to its bounds, custom strides remap indices, at() checks bounds,
 * and fill and count_set act on a clamped region.
 */
#include "core/raster.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tessarik {
namespace {

TEST(RasterView, WindowWritesLandInParent) {
    std::vector<std::int64_t> data(6 * 8, 0);
    RasterView<std::int64_t> page(data.data(), 6, 8);
    // Window corners are half-open, so rows 2..4 and columns 3..6 give 3 x 4, and window (0, 0) is
    // parent (2, 3).
    auto w = page.window(2, 3, 5, 7);
    ASSERT_EQ(w.rows(), 3);
    ASSERT_EQ(w.cols(), 4);
    w(0, 0) = 7;
    w(2, 3) = 9;
    EXPECT_EQ(page(2, 3), 7);
    EXPECT_EQ(page(4, 6), 9);
}

TEST(RasterView, WindowIsClampedToRaster) {
    std::vector<std::uint8_t> data(4 * 4, 0);
    RasterView<std::uint8_t> r(data.data(), 4, 4);
    struct Case {
        std::ptrdiff_t y0, x0, y1, x1, rows, cols;
    };
    // Clamping traced: (-5,-5)-(2,2) keeps rows and columns 0..1; (3,3)-(10,10) keeps only cell
    // (3,3); a start past the end or an inverted pair keeps nothing.
    for (const Case& c : {Case{-5, -5, 2, 2, 2, 2}, Case{3, 3, 10, 10, 1, 1},
                          Case{5, 5, 9, 9, 0, 0}, Case{2, 2, 1, 1, 0, 0}}) {
        auto w = r.window(c.y0, c.x0, c.y1, c.x1);
        EXPECT_EQ(w.rows(), c.rows) << c.y0 << "," << c.x0 << "," << c.y1 << "," << c.x1;
        EXPECT_EQ(w.cols(), c.cols) << c.y0 << "," << c.x0 << "," << c.y1 << "," << c.x1;
        // An empty window points at the raster, not at a corner past its end.
        if (w.empty()) {
            EXPECT_EQ(w.row(0), r.row(0));
        }
    }
}

TEST(RasterView, StridedViewAndCheckedAccess) {
    // A transposed view: rows step by 1 element, columns by 3.
    std::vector<int> data = {1, 2, 3, 4, 5, 6};
    RasterView<int> t(data.data(), 3, 2, 1, 3);
    // Element (y, x) sits at y*1 + x*3: (0, 1) reads data[3] = 4 and (2, 1) reads data[5] = 6.
    EXPECT_EQ(t(0, 1), 4);
    EXPECT_EQ(t(2, 1), 6);
    EXPECT_THROW(t.at(3, 0), std::out_of_range);
    EXPECT_THROW(t.at(0, -1), std::out_of_range);
    // The region clamps to rows 0..2 of column 0, which with these strides is data[0..2].
    t.fill(-1, -1, 10, 1, 0);
    EXPECT_EQ(data, (std::vector<int>{0, 0, 0, 4, 5, 6}));
}

TEST(RasterView, SetPixelsOfAWindow) {
    std::vector<std::uint8_t> data = {1, 1, 0,  //
                                      1, 1, 1,  //
                                      0, 1, 1};
    RasterView<std::uint8_t> r(data.data(), 3, 3);
    EXPECT_EQ(r.count_set(), 7);
    EXPECT_EQ(r.window(0, 0, 2, 2).count_set(), 4);
    EXPECT_EQ(r.window(1, 1, 1, 3).count_set(), 0);  // an empty window
}

}  // namespace
}  // namespace tessarik
