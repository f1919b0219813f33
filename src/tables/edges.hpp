// The closed border a table's ruling window is laid out in, and the crop to its rules.
#pragma once

#include <algorithm>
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
    const std::ptrdiff_t step = grid.col_stride(), cols = grid.cols();
    for (std::ptrdiff_t y = 0; y < grid.rows(); ++y) {
        // A row's first and last rule pixels, found from either end.
        const T* p = grid.row(y);
        std::ptrdiff_t first = 0;
        while (first < cols && p[first * step] == T{}) ++first;
        if (first == cols) continue;
        std::ptrdiff_t last = cols - 1;
        while (p[last * step] == T{}) --last;
        if (!out) {
            out = RuleBounds{y, y, first, last};
            continue;
        }
        out->last_row = y;
        out->first_col = std::min(out->first_col, first);
        out->last_col = std::max(out->last_col, last);
    }
    return out;
}

}  // namespace tessarik
