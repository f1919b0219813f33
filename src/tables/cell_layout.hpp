// Laying text into a table's cells: the text mask painted from text boxes, the cell a box
// belongs to, and the pruning of rows and columns that received no text.
//
// Plain geometry over the cell grid of cell_grid.hpp; the binding layer moves the boxes into
// table coordinates and hands over their rectangles and centres.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/raster.hpp"
#include "tables/cell_grid.hpp"

namespace tessarik {

// A text box's rectangle in table coordinates, rounded outwards to whole pixels.
struct PixelRect {
    std::int64_t x = 0, y = 0, r = 0, b = 0;
};

// The rows a text box paints are its height less a fifth at top and bottom, so that the
// ascenders and descenders of neighbouring lines do not merge into one band.
std::int64_t text_inset(std::int64_t height);

// Edges this far out lie beyond any mask; clamping them keeps the band arithmetic in range.
inline constexpr std::int64_t kFarEdge = std::int64_t{1} << 52;

// The window of the mask a text box paints, set to 1 by the table's text mask: the box's band,
// clipped to the mask.
template <class T>
RasterView<T> text_band(const RasterView<T>& mask, const PixelRect& box) {
    auto near = [](std::int64_t v) { return std::clamp(v, -kFarEdge, kFarEdge); };
    const std::int64_t x = near(box.x), y = near(box.y), r = near(box.r), b = near(box.b);
    const std::int64_t inset = text_inset(b - y);
    return mask.window(y + inset, x, b - inset, r);
}

struct CellIndex {
    std::size_t row = 0, col = 0;
    friend bool operator==(const CellIndex&, const CellIndex&) = default;
};

// Whether the cell's rectangle holds the point, edges included.
bool cell_holds(const CellRect& c, double px, double py);

// The first cell, rows top-down and cells left to right, whose rectangle holds the point
// (edges included); none when no cell does.
std::optional<CellIndex> cell_holding(const CellGrid& grid, double px, double py);

// Where the pieces of a text box whose own cell is `home` go, given their centres: each to
// the cell that holds it, `home` before any other (a piece on the rule beside it stays with
// its box), else the first in reading order unless that cell overlaps `home` (no rule parts
// them), and to `home` when no cell holds it.
std::vector<CellIndex> cells_of_pieces(const CellGrid& grid, CellIndex home,
                                       const std::vector<std::pair<double, double>>& centres);

// The cell nearest to the point (distance to its rectangle, 0 inside), the first of equally
// near ones; none only for an empty grid.
std::optional<CellIndex> nearest_cell(const CellGrid& grid, double px, double py);

// What is left of a grid once the rows and columns without text are dropped.
struct PrunedGrid {
    std::vector<std::size_t> rows;  // grid rows kept, top-down
    std::vector<std::size_t> cols;  // grid columns kept, left to right
    // The kept cells, [kept row][kept col]. A merged cell's spans count only the rows and
    // columns kept, and an empty cell inside another cell's merged area is 0/0. A rectangle is
    // the grid's, except where a merged cell gives up part of its area (prune_cells).
    std::vector<std::vector<CellRect>> cells;
};

// `filled[i][j]` tells whether grid cell (i, j) received text. The kept cells tile the kept
// grid: every merged cell, with or without text, covers the empty cells of its area, and
// gives up the places another kept cell holds, so each place is shown once.
PrunedGrid prune_cells(const CellGrid& grid, const std::vector<std::vector<bool>>& filled);
// The same cells with no row or column dropped: where each merged cell is cut back, before the
// text lying in the places it gives up has moved to the cells that hold them.
PrunedGrid cut_back_cells(const CellGrid& grid, const std::vector<std::vector<bool>>& filled);

// The first kept cell that is not covered whose rectangle holds the point, as [kept row][kept
// col]; none when no cell does.
std::optional<CellIndex> kept_cell_holding(const PrunedGrid& pruned, double px, double py);

}  // namespace tessarik
