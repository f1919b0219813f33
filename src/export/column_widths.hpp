// The column widths of a table written to a DOCX file. Word and LibreOffice lay a table out by
// its grid (one width per column), not by the widths of its cells, so the grid must carry the
// table's own columns: column j runs from where the cells of column j begin to where those of
// column j + 1 begin, and a merged cell's extent into the columns after it counts for those.
//
//   std::vector<std::vector<CellExtent>> rows = {{{0, 30}, {30, 450}}, {{0, 30}, {30, 450}}};
//   column_widths(rows, 2);  // {30, 420}
#pragma once

#include <cstddef>
#include <vector>

namespace tessarik {

// Where a cell begins and ends across the table, along its rows as the page shows them.
struct CellExtent {
    double begin, end;
};

// The widths of `cols` columns, cell j of every row standing in column j: column j begins at
// the least `begin` of its cells and ends where column j + 1 begins; the last column ends at
// the greatest `end` of any cell. Rows whose first cell begins after their last read in the
// other direction (a page turned a quarter, whose columns run against the axis) and are taken
// mirrored. Empty when a column holds no cell or a width comes out neither positive nor
// finite: the cells do not line up into columns (text lines rather than a cell grid).
std::vector<double> column_widths(const std::vector<std::vector<CellExtent>>& rows,
                                  std::size_t cols);

}  // namespace tessarik
