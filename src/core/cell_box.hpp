// Rectangles of raster cells: rows y0..y1 and columns x0..x1, both ends included, one cell per
// point (PDF pages) or pixel (page images).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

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

}  // namespace tessarik
