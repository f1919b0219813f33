// Borderless tables of one column: the walk that finds table blocks, runs of elements whose
// blank column gaps line up.
//
// The walk goes down the column's elements and measures the gaps of two bands of the column's
// text raster for each: the band from the running block's top down to the element, and the
// band of the element itself. An element whose gaps agree with the block's joins it; one that
// does not closes the block. Nothing the walk decides depends on what the closes paint into
// the ruling raster or on the tables they make, so the walk is planned first and the closes
// are carried out afterwards, in order:
//
//   ColumnCoverage text(pieces, rows, cols);            // the column's text raster
//   for (const BlockClose& c : plan_table_blocks(elements, text, cols)) {
//       paint_separators(ruling, c);                      // before the table sees its window
//       BlockRect r = block_rect(c);                      // window rows [y, b), columns [x, r)
//       ...
//   }
#pragma once

#include <cstdint>
#include <vector>

#include "page/cells.hpp"
#include "page/coverage.hpp"

namespace tessarik {

// The gap positions of the rows [a, b) of a column's text: the middles of the blank stretches
// between runs of text columns, as the table profiles find them with a column gap of 3. A band
// without rows or without text has none.
std::vector<std::int64_t> band_gaps(const ColumnCoverage& text, std::int64_t a, std::int64_t b);

// One element of the column as the walk sees it.
struct WalkElement {
    CellBox rect;           // its rectangle rounded outwards: left, top, right, bottom
    bool is_line = false;   // lower than 8 (or a ruled table narrower than 8)
    bool is_table = false;  // a ruled table that is not a line
    std::int64_t cols = 0;  // a ruled table's columns: its inner rules replace measured gaps
};

// The join test of an element against the running block: a block runs (`pre_cols`, the gap
// count of the block's last element, above 0), the element is no ruled table, it has as many
// gaps of its own (`c_sections`) as the band from the block's top down to it (`sections`),
// and the block had as many as the element or fewer than the band.
bool joins_table_block(std::int64_t pre_cols, bool is_table, std::int64_t c_sections,
                       std::int64_t sections);

// A table block when it closes. A block close happens when an element fails to join the
// running block; the final close once after the walk.
struct BlockClose {
    bool final = false;
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    std::vector<std::int64_t> separators;  // gap positions painted as rules
    friend bool operator==(const BlockClose&, const BlockClose&) = default;
};

// The closes of the walk over the column's elements, in the order they happen. `width` is the
// page raster's width, where the block's left edge starts. An empty column has none; so has a
// column of line elements only, which gives no final close.
std::vector<BlockClose> plan_table_blocks(const std::vector<WalkElement>& elements,
                                          const ColumnCoverage& text, std::int64_t width);

// The rectangle handed to the block's table; its window is rows [y, b) and columns [x, r) of
// the ruling raster (3 columns right of the block, and 3 rows below it at the final close, so
// that the border drawn around the window leaves the block's own cells free).
struct BlockRect {
    std::int64_t x = 0, y = 0, r = 0, b = 0;
    friend bool operator==(const BlockRect&, const BlockRect&) = default;
};
BlockRect block_rect(const BlockClose& close);

// Paints the block's separators, 3 columns wide: k - 1..k + 1 over rows top..bottom at a
// block close, m..m + 2 over rows top..bottom - 1 at the final close.
template <class T>
void paint_separators(const RasterView<T>& ruling, const BlockClose& close) {
    std::vector<CellBox> bands;
    for (std::int64_t k : close.separators)
        bands.push_back(close.final ? CellBox{k, close.top, k + 2, close.bottom - 1}
                                    : CellBox{k - 1, close.top, k + 1, close.bottom});
    prepare_to_paint(ruling, bands);
    for (const CellBox& band : bands) paint_cells(ruling, band);
}

}  // namespace tessarik
