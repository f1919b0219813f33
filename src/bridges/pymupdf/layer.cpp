/*
 * Implements the helpers the facade's files share: a record of PyMuPDF's low-level objects built
 * once per process, a Python truth test, text-page creation, and fast readers of the library's
 * number tuples that feed QuarterTurn's conversions back into the library's tuples and Matrix.
 */
#include "bridges/pymupdf/layer.hpp"

#include <pybind11/gil_safe_call_once.h>

namespace tessarik::pymupdf {

using namespace py::literals;

// The record is built on first call under the GIL and stored, so every later call returns the same
// optional, an empty one included, without touching the module again.
const std::optional<LowLevel>& low_level() {
    PYBIND11_CONSTINIT static py::gil_safe_call_once_and_store<std::optional<LowLevel>> storage;
    return storage
        .call_once_and_store_result([]() -> std::optional<LowLevel> {
            try {
                py::object lib = module();
                py::object mupdf = lib.attr("mupdf");
                py::object lo = lib.attr("FZ_MIN_INF_RECT"), hi = lib.attr("FZ_MAX_INF_RECT");
                return LowLevel{lib.attr("Page"),
                                mupdf,
                                lib.attr("extra").attr("JM_make_spanlist"),
                                lib.attr("Rect"),
                                lib.attr("_as_pdf_document"),
                                lib.attr("TEXTFLAGS_RAWDICT"),
                                lib.attr("TEXT_PRESERVE_IMAGES"),
                                mupdf.attr("FzIrect")(lo, lo, hi, hi),
                                mupdf.attr("FZ_STEXT_BLOCK_TEXT").cast<long>(),
                                mupdf.attr("FZ_STEXT_BLOCK_IMAGE").cast<long>(),
                                lib.attr("MSG_BAD_XREF").cast<std::string>(),
                                lib.attr("MSG_IS_NO_IMAGE").cast<std::string>()};
            } catch (py::error_already_set& e) {
                // Only a missing attribute marks the layer as absent; any other Python error
                // propagates to the caller.
                if (!e.matches(PyExc_AttributeError)) throw;
                return std::nullopt;
            }
        })
        .get_stored();
}

// True only when Python's truth test succeeds and gives true; a failing test (-1) reads as false.
bool truth(const py::object& o) { return PyObject_IsTrue(o.ptr()) == 1; }

// The library's text page of the page, or of a clip of it (a rectangle, or none), with flags.
py::object text_page(py::handle page, py::handle clip, py::handle flags) {
    return page.attr("get_textpage")("clip"_a = clip, "flags"_a = flags);
}

double number_at(py::handle seq, int i) {
    // The library gives boxes, points and directions as tuples of floats, read for every
    // character of a page: those are read directly.
    PyObject* s = seq.ptr();
    // The fast path needs an actual tuple long enough and an exact float at `i`; an int entry, a
    // list or a Point falls through.
    if (PyTuple_Check(s) && i < PyTuple_GET_SIZE(s)) {
        PyObject* v = PyTuple_GET_ITEM(s, i);
        if (PyFloat_CheckExact(v)) return PyFloat_AS_DOUBLE(v);
    }
    // Generic indexing and float conversion: for (1, 2.5), entry 0 is an int and comes out here as
    // 1.0.
    return py::float_(seq[py::int_(i)]).cast<double>();
}

std::array<double, 4> four_numbers(py::handle seq) {
    return {number_at(seq, 0), number_at(seq, 1), number_at(seq, 2), number_at(seq, 3)};
}

py::tuple turned_edges(py::handle rect, const QuarterTurn& turn) {
    // The turn acts on the box as a whole, so the four edges come back as x0, y0, x1, y1 of the
    // turned box.
    const auto [x0, y0, x1, y1] = turn.edges(four_numbers(rect));
    return py::make_tuple(x0, y0, x1, y1);
}

py::tuple turned_point(py::handle point, const QuarterTurn& turn) {
    const auto [x, y] = turn.point(number_at(point, 0), number_at(point, 1));
    return py::make_tuple(x, y);
}

// The turn as the library's Matrix.
py::object turn_matrix(const QuarterTurn& turn) {
    // The six entries go to Matrix in the library's order a, b, c, d, e, f.
    const auto [a, b, c, d, e, f] = turn.matrix();
    return module().attr("Matrix")(a, b, c, d, e, f);
}

}  // namespace tessarik::pymupdf
