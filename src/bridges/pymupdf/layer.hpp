// What the facade's own files share and nothing else includes: PyMuPDF's low-level layer, on
// which the faster text and image roads run, and the readers and turners of the library's
// number tuples.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <optional>
#include <string>

#include "bridges/pymupdf/pymupdf.hpp"

namespace tessarik::pymupdf {

// What the faster roads through PyMuPDF's low-level layer need of it: the MuPDF binding, the
// library's own builder of a text line's spans, its page class, the numbers
// of the block kinds, its messages for a wrong image number. None when the installed release
// lacks any of them; the library's own roads are used then.
struct LowLevel {
    py::object page_type, mupdf, make_spanlist, rect, as_pdf;
    py::object rawdict_flags, preserve_images;
    py::object infinite_irect;  // MuPDF's own infinite rectangle, for whole images
    long text_block = 0, image_block = 0;
    std::string bad_xref, no_image;
};

const std::optional<LowLevel>& low_level();

bool truth(const py::object& o);

// The library's text page of the page, or of a clip of it (a rectangle, or none), with flags.
py::object text_page(py::handle page, py::handle clip, py::handle flags);

// Calls f with every item of a container of the low-level layer. Its iterators step past
// their end when asked for another item after the last, as a range-for over a pybind11
// iterator does at the end; Python's own loop (and this one) never asks again.
template <class F>
void for_each_item(py::handle container, F&& f) {
    py::iterator it = py::iter(container);
    while (PyObject* item = PyIter_Next(it.ptr())) f(py::reinterpret_steal<py::object>(item));
    if (PyErr_Occurred()) throw py::error_already_set();
}

// Entry `i` of a box, point or direction, and a box's four entries.
double number_at(py::handle seq, int i);
std::array<double, 4> four_numbers(py::handle seq);
// A box and a point turned, as the tuples the library gives them in.
py::tuple turned_edges(py::handle rect, const QuarterTurn& turn);
py::tuple turned_point(py::handle point, const QuarterTurn& turn);
// The turn as the library's Matrix.
py::object turn_matrix(const QuarterTurn& turn);

}  // namespace tessarik::pymupdf
