// The one place that knows the PDF library's (PyMuPDF's) current call forms: this folder, one
// file per concern (text, images, drawings and shapes, pixmaps, page operations, documents),
// this header holding what they all share: the library itself, rectangles, page facts and the
// page's turn. Everything else in the library goes through these functions, so a new PyMuPDF
// release changes this folder only. Errors of the library pass through unchanged.
#pragma once

#include <pybind11/pybind11.h>

#include "core/quarter_turn.hpp"

namespace tessarik::pymupdf {

namespace py = pybind11;

// The library's module object.
py::object module();

// The page `index` of a document, as `doc[index]`. PyMuPDF brings a negative index into range
// by adding the page count until it is not negative, which never ends on a document without
// pages; the same result is computed here at once, and an empty document raises IndexError.
py::object page_at(py::handle doc, py::handle index);

// The rendering transform used when a caller gives none: zoom 3 both ways, no rotation.
py::object zoom3_matrix();

// The turn from the frame in which the library reports a page's text, drawings and images
// (the unrotated page) to the frame in which the page is displayed: the page's rotation
// matrix, the identity on a page that is not rotated.
QuarterTurn page_turn(py::handle page);
// A rectangle turned by `turn`, as the library's Rect (the rectangle itself for the identity).
py::object turned_rect(py::handle rect, const QuarterTurn& turn);
// A region given in the unrotated frame (text, drawings and elements), as the page displays
// it: the frame in which a render reads its clip. Unchanged on a page that is not rotated.
py::object displayed_rect(py::handle page, py::handle rect);
// The rendering transform that gives a region of the page at zoom 3 as it stands in `frame`,
// a turn of the unrotated page (the page's own turn: as displayed; the identity: upright as
// the content stands in the unrotated page), for a clip given as the page displays it; the
// default transform when `frame` is the page's own turn.
py::object zoom3_matrix_in(py::handle page, const QuarterTurn& frame);

// Page facts for the page loop and the outlines.
py::object page_number(py::handle page);
py::object page_irect(py::handle page);  // the page rectangle rounded outwards
py::object page_rotation(py::handle page);
// The page rectangle in the unrotated frame that text, drawings and shapes use: the page's
// rectangle turned back by page_turn (the rectangle itself on a page that is not rotated).
py::object page_frame(py::handle page);

py::object rect(py::handle value);          // the library's Rect of a rectangle-like value
py::object integer_rect(py::handle value);  // its IRect (rounded outwards)
py::object rect_width(py::handle rect);
py::object rect_height(py::handle rect);

// Whether an error is one the PDF library (MuPDF) raises for the data it reads: a damaged or
// unsupported object, a limit reached (and the argument errors its decoders raise on damaged
// image data); not its errors of the system (out of memory), an abort or a request to try
// later.
bool is_library_error(const py::error_already_set& e);

}  // namespace tessarik::pymupdf
