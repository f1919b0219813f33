// Rectangles of raster cells as the page analysis paints them: both ends included, one cell
// per point, row y and column x standing for the page point (x, y).
//
// Coordinates come from untrusted PDFs: every rectangle is clamped to the raster before it is
// painted, so a start left of or above the page never wraps round to the far edge, and one
// beyond the far edge paints nothing.
//
//   CellBox box = outward_cells(x, y, r, b);   // floor x and y, ceil r and b
//   paint_cells(raster, box);                  // rows y0..y1, columns x0..x1 become 1
//
// A raster that is mostly zero can be kept as the cells it marks (MarkedRaster) and painted
// again into zeroed memory when it is needed: marked_runs(raster) gives them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/cell_box.hpp"
#include "core/outward.hpp"
#include "core/raster.hpp"
#include "core/raster_memory.hpp"

namespace tessarik {

// Edges this far out lie beyond any raster; clamping to them keeps the arithmetic in range.
inline constexpr std::int64_t kFarCell = std::int64_t{1} << 40;

// A whole edge as a cell, clamped to the far cells; NaN stands at 0.
inline std::int64_t cell_edge(double whole) {
    if (std::isnan(whole)) return 0;
    const auto far = static_cast<double>(kFarCell);
    return static_cast<std::int64_t>(std::clamp(whole, -far, far));
}

// The cells a box covers: the box rounded outwards (core/outward.hpp), as cells.
inline CellBox outward_cells(double x, double y, double r, double b) {
    const Outward o = round_outward(x, y, r, b);
    return {cell_edge(o.x), cell_edge(o.y), cell_edge(o.r), cell_edge(o.b)};
}

// The part of a box that lies on a raster of `rows` by `cols` cells (empty when none does).
inline CellBox clamp_cells(const CellBox& box, std::int64_t rows, std::int64_t cols) {
    CellBox out{std::max<std::int64_t>(box.x0, 0), std::max<std::int64_t>(box.y0, 0),
                std::min<std::int64_t>(box.x1, cols - 1), std::min<std::int64_t>(box.y1, rows - 1)};
    if (out.empty()) return CellBox{};
    return out;
}

// The window of the raster a box's cells cover (clamped to it; empty for an empty box).
template <class T>
RasterView<T> cell_window(const RasterView<T>& raster, const CellBox& box) {
    if (box.empty()) return raster.window(0, 0, 0, 0);
    return raster.window(box.y0, box.x0, box.y1 + 1, box.x1 + 1);
}

// Sets the cells of the box that lie on the raster to `value`.
template <class T>
void paint_cells(const RasterView<T>& raster, const CellBox& box, T value = T(1)) {
    cell_window(raster, box).fill(value);
}

// Cells that hold one value.
struct MarkedCells {
    CellBox cells;
    std::int64_t value = 1;
    friend bool operator==(const MarkedCells&, const MarkedCells&) = default;
};

// The cell types of the rasters a page keeps: its ruling and text rasters (int64), and the
// text-block mask of a page read from its image (uint8).
enum class CellType { int64, uint8 };

// A raster of `rows` x `cols` cells of `type`, zero but for its marks.
struct MarkedRaster {
    CellType type = CellType::int64;
    std::int64_t rows = 0, cols = 0;
    std::vector<MarkedCells> marks;
};

// The runs of equal cells other than zero, row by row and left to right, each one row high:
// painted into a zeroed raster of the same size they give the raster back. Only the rows that
// may hold a mark (rows_in_use) are read, so untouched memory is not faulted in. The walk
// stops at `limit` runs (a raster with more gives its first `limit`): a caller that keeps the
// runs only while they cost less than the cells need not gather all of a busy raster's.
template <class T>
std::vector<MarkedCells> marked_runs(const RasterView<T>& raster,
                                     std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    std::vector<MarkedCells> runs;
    if (limit == 0) return runs;
    const std::ptrdiff_t step = raster.col_stride();
    for (const RowRange& rows : rows_in_use(raster)) {
        for (std::ptrdiff_t y = rows.first; y < rows.end; ++y) {
            const T* row = raster.row(y);
            for (std::ptrdiff_t x = 0; x < raster.cols();) {
                const T value = row[x * step];
                const std::ptrdiff_t first = x;
                while (x < raster.cols() && row[x * step] == value) ++x;
                if (value == T{}) continue;
                runs.push_back({{first, y, x - 1, y}, static_cast<std::int64_t>(value)});
                if (runs.size() == limit) return runs;
            }
        }
    }
    return runs;
}

// Asks for the memory of the boxes' cells at once before they are painted (prepare_fills).
template <class T>
void prepare_to_paint(const RasterView<T>& raster, const std::vector<CellBox>& boxes) {
    std::vector<RasterView<T>> windows;
    for (const CellBox& box : boxes) windows.push_back(cell_window(raster, box));
    prepare_fills(windows);
}

}  // namespace tessarik
