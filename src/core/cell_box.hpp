// Rectangles of raster cells: rows y0..y1 and columns x0..x1, both ends included, one cell per
// point (PDF pages) or pixel (page images).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/raster.hpp"

namespace tessarik {

// Rows y0..y1 and columns x0..x1, both ends included; empty when y1 < y0 or x1 < x0.
struct CellBox {
    std::int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;

    bool empty() const { return x1 < x0 || y1 < y0; }
    friend bool operator==(const CellBox&, const CellBox&) = default;
};

// The parts of `boxes` that lie in `window`, in the window's own cells (its first row and
// column 0); boxes outside it are left out.
inline std::vector<CellBox> boxes_in_window(const std::vector<CellBox>& boxes,
                                            const CellBox& window) {
    std::vector<CellBox> out;
    for (const CellBox& b : boxes) {
        const CellBox cut{std::max(b.x0, window.x0) - window.x0,
                          std::max(b.y0, window.y0) - window.y0,
                          std::min(b.x1, window.x1) - window.x0,
                          std::min(b.y1, window.y1) - window.y0};
        if (!cut.empty()) out.push_back(cut);
    }
    return out;
}

// The cells of a raster that are not 0, as boxes whose union they are: the runs along each row,
// a run joined to the box above it where that box's columns are the same. A rule is one box
// (a skewed one a staircase of them), however long.
template <class T>
std::vector<CellBox> marked_boxes(const RasterView<T>& raster) {
    std::vector<CellBox> out;
    std::vector<std::size_t> open, next;  // boxes reaching the row above, left to right
    for (std::ptrdiff_t y = 0; y < raster.rows(); ++y) {
        next.clear();
        std::size_t above = 0;
        for (std::ptrdiff_t x = 0; x < raster.cols();) {
            if (raster(y, x) == T{}) {
                ++x;
                continue;
            }
            std::ptrdiff_t end = x;
            while (end + 1 < raster.cols() && raster(y, end + 1) != T{}) ++end;
            while (above < open.size() && out[open[above]].x1 < x) ++above;
            if (above < open.size() && out[open[above]].x0 == x && out[open[above]].x1 == end) {
                out[open[above]].y1 = y;
                next.push_back(open[above]);
            } else {
                next.push_back(out.size());
                out.push_back({x, y, end, y});
            }
            x = end + 1;
        }
        open.swap(next);
    }
    return out;
}

}  // namespace tessarik
