// Where a page splits into columns (Page._split_columns): the gutters of the vertical
// projection of its elements.
//
// Each element rectangle (pictures left out by the caller) covers its cells of a page-sized
// mask; a raster column is kept when more of its rows are covered than a tenth of the most
// covered column's; a gap of more than 5 columns between two kept ones is a gutter, cut at its
// middle. A cut at k puts raster columns 0..k on its left.
//
//   std::vector<std::int64_t> cuts = split_column_cuts(rects, rows, cols);
//
// The page raster moves into the columns' rasters and back again cell by cell, writing only
// the cells that hold something, and reading only the rows that may (rows_in_use of
// core/raster_memory.hpp): page rasters are mostly zero, and page-sized copies and sums would
// touch all of their memory.
//
//   move_columns(page, column, k, rows);  // columns 0..k of page into the zero raster column
//   add_raster(page, column, rows);       // page += column
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/raster.hpp"
#include "page/cells.hpp"

namespace tessarik {

// The cut positions, strictly ascending, from the number of covered rows of every raster
// column: for every gap of more than 5 between consecutive kept columns, the floor of their
// midpoint.
std::vector<std::int64_t> split_column_cuts(const std::vector<std::int64_t>& profile);

// The cuts of the rectangles (pictures left out by the caller) on a rows x cols raster.
std::vector<std::int64_t> split_column_cuts(const std::vector<CellBox>& rects,
                                            std::int64_t rows, std::int64_t cols);

// Moves columns 0..k of `page` into `column`, a raster of the same shape that is zero there:
// every non-zero cell is copied over and cleared in `page`. Only the given rows of `page` are
// visited (the others must be zero); columns beyond the rasters are ignored.
template <class T>
void move_columns(const RasterView<T>& page, const RasterView<T>& column, std::int64_t k,
                  const std::vector<RowRange>& rows) {
    const std::ptrdiff_t cols = std::min<std::ptrdiff_t>({page.cols(), column.cols(), k + 1});
    const std::ptrdiff_t last = std::min(page.rows(), column.rows());
    for (const RowRange& run : rows)
        for (std::ptrdiff_t y = std::max<std::ptrdiff_t>(run.first, 0);
             y < std::min(run.end, last); ++y)
            for (std::ptrdiff_t x = 0; x < cols; ++x)
                if (T& v = page(y, x); v != T(0)) {
                    column(y, x) = v;
                    v = T(0);
                }
}

// Adds `column` into `page`, cell by cell, over the rows and columns both hold; the sum wraps
// around on overflow as the array library's integer addition does. Only the given rows of
// `column` are visited (the others must be zero).
template <class T>
void add_raster(const RasterView<T>& page, const RasterView<T>& column,
                const std::vector<RowRange>& rows) {
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    const std::ptrdiff_t last = std::min(page.rows(), column.rows());
    const std::ptrdiff_t cols = std::min(page.cols(), column.cols());
    for (const RowRange& run : rows)
        for (std::ptrdiff_t y = std::max<std::ptrdiff_t>(run.first, 0);
             y < std::min(run.end, last); ++y)
            for (std::ptrdiff_t x = 0; x < cols; ++x)
                if (const T add = column(y, x); add != T(0))
                    page(y, x) = static_cast<T>(static_cast<U>(page(y, x)) + static_cast<U>(add));
}

}  // namespace tessarik
