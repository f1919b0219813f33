// The closed border a table's ruling window is laid out in, and the crop to its rules.
#pragma once

#include <cstdint>
#include <optional>

#include "core/raster.hpp"

namespace tessarik {

// The band of rule pixels every cell search expects along the four edges of a window.
inline constexpr std::ptrdiff_t kBorderWidth = 3;

// Sets the first and last 3 rows and columns to 1 (a window of 6 or fewer rows or columns
// becomes rule over its whole height or width).
template <class T>
void add_edges(const RasterView<T>& grid) {
    const auto h = grid.rows(), w = grid.cols();
    grid.fill(0, 0, kBorderWidth, w, T(1));
    grid.fill(h - kBorderWidth, 0, h, w, T(1));
    grid.fill(0, 0, h, kBorderWidth, T(1));
    grid.fill(0, w - kBorderWidth, h, w, T(1));
}

// First and last rows and columns holding a rule pixel, all inclusive.
struct RuleBounds {
    std::ptrdiff_t first_row, last_row, first_col, last_col;
};

// The bounds of the window's non-zero pixels, or none when it holds none.
template <class T>
std::optional<RuleBounds> rule_bounds(const RasterView<T>& grid) {
    std::optional<RuleBounds> out;
    for (std::ptrdiff_t y = 0; y < grid.rows(); ++y)
        for (std::ptrdiff_t x = 0; x < grid.cols(); ++x) {
            if (grid(y, x) == T{}) continue;
            if (!out) {
                out = RuleBounds{y, y, x, x};
                continue;
            }
            out->last_row = y;
            if (x < out->first_col) out->first_col = x;
            if (x > out->last_col) out->last_col = x;
        }
    return out;
}

}  // namespace tessarik
