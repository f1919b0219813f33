// The one place that calls the word-processing writer (python-docx). The DOCX export speaks in
// these terms only, so a new release of the writer changes this file alone. Errors of the
// writer pass through unchanged. Texts go in without the characters XML cannot hold
// (markup_text), which the writer refuses.
#pragma once

#include <pybind11/pybind11.h>

namespace tessarik::docx {

namespace py = pybind11;

// Lengths and colours as the writer takes them.
py::object pt(py::handle points);
py::object cm(double centimetres);
py::object inches(double value);
py::object rgb_color(long red, long green, long blue);

// A new document from the writer's default template.
py::object new_document();
// The named style's font, for Latin and for East Asian text alike.
void set_style_font(py::handle document, const char* style, const char* font_name);
// The top, bottom, left and right margins of the first section, in that order.
void set_margins(py::handle document, py::handle margin);
// The size in points of a run of the named style that sets none of its own: the style's, else
// that of the style it is based on, and so on, else the document's defaults'.
double style_size(py::handle document, const char* style);

// A "Normal" paragraph at the end of the body whose one run holds `text`; returns it.
py::object add_paragraph(py::handle document, py::handle text);
// A heading of `level` (0 to 9) whose one run holds `text`; returns it.
py::object add_heading(py::handle document, py::handle text, py::handle level);
// The one run of a paragraph made above.
py::object text_run(py::handle paragraph);
// Bold, italic and underline of a run all switched off explicitly rather than left to the style.
void set_run_plain(py::handle run);
void set_run_bold(py::handle run);
void set_run_size(py::handle run, py::handle size);
void set_run_color(py::handle run, py::handle color);
// Left and right indents, first-line indent, and left alignment of a paragraph.
void set_left_aligned_indents(py::handle paragraph, py::handle left, py::handle right,
                              py::handle first_line);
// An empty paragraph drawn as a thin grey horizontal rule (its bottom border).
void add_rule(py::handle document);

// A centred table of rows x cols empty cells in the named table style.
py::object add_centered_table(py::handle document, long rows, long cols, const char* style);
// The cells of row `index` of a table, in column order.
py::object row_cells(py::handle table, long index);
void set_cell(py::handle cell, py::handle text, py::handle width);
// The width of column `index` in the table's grid, by which the table is laid out.
void set_column_width(py::handle table, long index, py::handle width);

// A new paragraph holding the encoded image (PNG bytes) inline, at width x height.
void add_picture(py::handle document, py::handle image_bytes, py::handle width,
                 py::handle height);
void add_page_break(py::handle document);

// Writes the document to a path or a writable stream.
void save(py::handle document, py::handle name);

}  // namespace tessarik::docx
