// Small owned rasters for the kernel tests, with helpers to draw rules and text blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "core/raster.hpp"

namespace tessarik::testing {

template <class T = std::int64_t>
struct Canvas {
    std::ptrdiff_t rows, cols;
    std::vector<T> data;

    Canvas(std::ptrdiff_t h, std::ptrdiff_t w)
        : rows(h), cols(w), data(static_cast<std::size_t>(h * w), T{}) {}

    RasterView<T> view() { return RasterView<T>(data.data(), rows, cols); }
    T at(std::ptrdiff_t y, std::ptrdiff_t x) const {
        return data[static_cast<std::size_t>(y * cols + x)];
    }

    // Fills rows [y0, y1) and columns [x0, x1) with 1.
    Canvas& block(std::ptrdiff_t y0, std::ptrdiff_t x0, std::ptrdiff_t y1, std::ptrdiff_t x1) {
        view().fill(y0, x0, y1, x1, T(1));
        return *this;
    }
    Canvas& hline(std::ptrdiff_t y, std::ptrdiff_t x0 = 0, std::ptrdiff_t x1 = -1) {
        return block(y, x0, y + 1, x1 < 0 ? cols : x1);
    }
    Canvas& vline(std::ptrdiff_t x, std::ptrdiff_t y0 = 0, std::ptrdiff_t y1 = -1) {
        return block(y0, x, y1 < 0 ? rows : y1, x + 1);
    }
    // The closed 3-pixel frame tables are laid out in.
    Canvas& border() {
        block(0, 0, 3, cols).block(rows - 3, 0, rows, cols);
        return block(0, 0, rows, 3).block(0, cols - 3, rows, cols);
    }
};

}  // namespace tessarik::testing
