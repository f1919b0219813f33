#include "bridges/pymupdf/pymupdf.hpp"

#include <pybind11/gil_safe_call_once.h>

#include "bridges/pymupdf/layer.hpp"

namespace tessarik::pymupdf {

using namespace py::literals;

py::object module() { return py::module_::import("pymupdf"); }

py::object zoom3_matrix() { return module().attr("Matrix")(3, 3).attr("prerotate")(0); }

QuarterTurn page_turn(py::handle page) {
    if (page.attr("rotation").cast<long>() % 360 == 0) return {};
    py::object m = page.attr("rotation_matrix");
    auto entry = [&](const char* name) { return m.attr(name).cast<double>(); };
    // The library's rotations are quarter turns; anything else is read unturned.
    return QuarterTurn::from_matrix(entry("a"), entry("b"), entry("c"), entry("d"), entry("e"),
                                    entry("f"))
        .value_or(QuarterTurn{});
}

py::object turned_rect(py::handle rect, const QuarterTurn& turn) {
    if (turn.identity()) return py::reinterpret_borrow<py::object>(rect);
    return module().attr("Rect")(turned_edges(rect, turn));
}

py::object displayed_rect(py::handle page, py::handle rect) {
    return turned_rect(rect, page_turn(page));
}

py::object zoom3_matrix_in(py::handle page, const QuarterTurn& frame) {
    const QuarterTurn shown = page_turn(page);
    if (frame == shown) return zoom3_matrix();
    // Back from the displayed page to the unrotated one, on into the frame, then zoomed.
    return turn_matrix(shown.inverse()) * turn_matrix(frame) * module().attr("Matrix")(3, 3);
}

py::object page_at(py::handle doc, py::handle index) {
    py::object i = py::reinterpret_borrow<py::object>(index);
    if (PyLong_Check(index.ptr()) && i < py::int_(0)) {
        const auto count = py::len(doc);
        if (count == 0) throw py::index_error("page not in document");
        // Python's modulo: what repeated addition of the count gives.
        i = py::reinterpret_steal<py::object>(PyNumber_Remainder(i.ptr(), py::int_(count).ptr()));
        if (!i) throw py::error_already_set();
    }
    return doc[i];
}

py::object rect_width(py::handle rect) { return rect.attr("width"); }
py::object rect_height(py::handle rect) { return rect.attr("height"); }

py::object page_number(py::handle page) { return page.attr("number"); }
py::object page_irect(py::handle page) { return page.attr("rect").attr("irect"); }
py::object page_rotation(py::handle page) { return page.attr("rotation"); }

py::object page_frame(py::handle page) {
    return turned_rect(page.attr("rect"), page_turn(page).inverse());
}

py::object rect(py::handle value) { return module().attr("Rect")(value); }
py::object integer_rect(py::handle value) { return rect(value).attr("irect"); }

bool is_library_error(const py::error_already_set& e) {
    // The library's error classes for what it reads: damaged objects (format, syntax),
    // unsupported or oversized ones (limit), failures of the decoders it embeds (library), and
    // its generic error, which older code paths still raise for damaged objects. Its argument
    // errors too: its decoders raise them on damaged image data (7 bits per component reach
    // its unpacker as an "unsupported combination"), while PyMuPDF checks the arguments of the
    // calls made here before they reach it. Not its errors of the system (out of memory), nor
    // an abort or a request to try later: those are no fault of the document.
    static constexpr const char* kDataErrors[] = {"FzErrorGeneric", "FzErrorFormat",
                                                  "FzErrorSyntax",  "FzErrorUnsupported",
                                                  "FzErrorLimit",   "FzErrorLibrary",
                                                  "FzErrorArgument"};
    PYBIND11_CONSTINIT static py::gil_safe_call_once_and_store<py::tuple> storage;
    const py::tuple& classes =
        storage
            .call_once_and_store_result([]() {
                // The classes this release of PyMuPDF defines.
                py::object mupdf = module().attr("mupdf");
                py::list found;
                for (const char* name : kDataErrors)
                    if (py::object cls = py::getattr(mupdf, name, py::none()); !cls.is_none())
                        found.append(cls);
                return py::tuple(found);
            })
            .get_stored();
    return e.matches(classes);
}

}  // namespace tessarik::pymupdf
