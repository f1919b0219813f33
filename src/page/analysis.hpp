// The analysis of a PDF page into its elements on the PDF road, as the Page class offers it,
// one stage a file: the base elements from the raw text, images and drawings (base_metas.cpp);
// the column split (column_split.cpp); the borderless tables of a column
// (borderless_tables.cpp); the paragraph re-split (paragraph_split.cpp); the line-like tables
// replaced (line_like_replacement, shared with the image road in tables/table.hpp); and the
// driver that runs them (page_analysis.cpp), which hands pages without a text layer to the OCR
// road (ocr_road.hpp). What the stages share is at the end of this header (analysis.cpp).
//
// These functions hand Python objects in and out; the numeric work is done by the kernels
// beside them (cells, drawings, rule_runs, columns, table_blocks), on the memory of the numpy
// rasters.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/quarter_turn.hpp"
#include "core/raster.hpp"
#include "page/cells.hpp"

namespace tessarik {

namespace py = pybind11;

// Page.get_base_metas(): the sorted base elements of the PDF road and the page's new ruling
// raster in `grid`, or an empty list and `is_ocr` set for a page without a text layer.
py::list get_base_metas(py::handle page);

// Page._split_columns(meta_list): the column pairs [elements, column ruling raster], left
// column first; `grid` is left zeroed up to the last cut.
py::list split_columns(py::handle page, py::handle meta_list);

// Page.deal_no_line(meta_list, binary): the column's elements with its borderless tables found,
// the same list object; separators and table borders are painted into `binary`.
py::object deal_no_line(py::handle page, py::handle meta_list, py::handle binary);

// The paragraph re-split: appends to `out` the pieces of `paragraph`, each a new paragraph
// or title of `page`: with the paragraph's rectangle when it stays whole, else with the
// bounding box of the piece's own lines.
void split_paragraph(py::handle page, py::handle paragraph, py::list& out);

// Page.parse(): the page itself after the OCR road, None after the PDF road.
py::object parse(py::handle page);

// The elements of a page analysed as it is displayed, turned by `shown` from its unrotated
// frame, turned back into that frame in place: their rectangles, text lines, pieces, table
// cells (relative to the turned-back corner) and characters, and the raw text lines they
// keep, each object once (turn_back.cpp). Nothing for the identity.
void turn_back(const QuarterTurn& shown, py::handle elements);

// Shared by the stages above (analysis.cpp).

// The value under `key` of a mapping of the PDF library (a dict, or any object with get()),
// None when it has none.
py::object item_or_none(py::handle mapping, const char* key);

// A number of the PDF library or of an element, as Python's float() reads it.
inline double as_double(py::handle v) {
    return py::float_(py::reinterpret_borrow<py::object>(v)).cast<double>();
}

// The view of a writable, aligned 2-D array of native signed 64-bit integers (the page
// rasters as the analysis makes them), or nothing for any other object.
std::optional<RasterView<std::int64_t>> int64_raster(py::handle raster);

// The (rows, columns) of a page raster (the interpreter's error when it has no shape).
std::pair<std::int64_t, std::int64_t> raster_shape(py::handle raster);

// An element's text lines (`lines`).
py::object element_lines(py::handle element);
// A text line's pieces (`boxs`).
py::object line_pieces(py::handle line);

// Whether an element counts as a line (`is_line`): lower than 8, or a table narrower than 8.
bool element_is_line(py::handle element);

// The cells of an element's text pieces in page coordinates: the pieces of its lines, each
// rounded outwards; a ruled table's cells, whose rectangles are relative to the table, are
// moved onto the table first.
void append_piece_cells(std::vector<CellBox>& out, py::handle element);

// A raw text block's lines cut in two by the rectangle (x, y, r, b): the characters whose centre
// lies inside it, edges included, and the rest, each part in the raw text dictionary's form.
// Lines and spans that fall wholly to one side pass as they are; one cut in two is copied to
// each side with its box fitted to the characters it keeps. When nothing but white space lies
// inside, nothing is cut: both parts are empty and the block stays as it is (block_split.cpp).
struct SplitLines {
    py::list inside, outside;
};
SplitLines split_block_lines(py::handle lines, double x, double y, double r, double b);

// The bounds of raw lines' boxes as a tuple, None without a line.
py::object lines_bbox(py::handle lines);

// The cells of an element's own rectangle, rounded outwards (its `rect`).
CellBox element_cells(py::handle element);

}  // namespace tessarik
