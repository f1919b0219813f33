// A page's vector drawings through PyMuPDF, and the shapes this library draws into a page.
#pragma once

#include <pybind11/pybind11.h>

#include "core/quarter_turn.hpp"

namespace tessarik::pymupdf {

namespace py = pybind11;

// The page's vector drawings, each a mapping with "rect" (x0, y0, x1, y1), "fill" (colour
// components, or None) and the "items" of its path, rectangle and path turned by `turn`.
py::object drawings(py::handle page, const QuarterTurn& turn);
// The rectangles of the page's vector drawings.
py::list drawing_rects(py::handle page);

// Shapes drawn into a page's content: a new shape (the library's class), the page's own new
// shape, rectangles on it, and the finish of each group (colours on the library's 0-1 scale,
// None for none).
py::object new_shape(py::handle page);
py::object page_shape(py::handle page);
void draw_rect(py::handle shape, py::handle rect);
void finish(py::handle shape, py::handle width, py::handle color, py::handle fill);
void finish_colour(py::handle shape, py::handle color, py::handle fill);  // the default width
void commit(py::handle shape);  // on top of the page's content

}  // namespace tessarik::pymupdf
