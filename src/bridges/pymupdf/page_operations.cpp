/*
 * Forwards each page operation to the library's page method of the same name, adding no logic
 * except one argument check in search_for. Optional arguments are passed by keyword, so they bind
 * by name rather than by position, and each call returns what the library returns.
 */
#include "bridges/pymupdf/page_operations.hpp"

namespace tessarik::pymupdf {

using namespace py::literals;

// Each of these four passes its argument positionally as the method's only parameter.
py::object annots(py::handle page, py::handle types) { return page.attr("annots")(types); }
py::object widgets(py::handle page, py::handle types) { return page.attr("widgets")(types); }
py::object links(py::handle page, py::handle kinds) { return page.attr("links")(kinds); }
py::object get_links(py::handle page) { return page.attr("get_links")(); }

// The link dictionary goes through as given; the library reads and validates it.
py::object update_link(py::handle page, py::handle lnk) {
    return page.attr("update_link")(lnk);
}

// Both the link and `mark` are positional, in this order.
py::object insert_link(py::handle page, py::handle lnk, py::handle mark) {
    return page.attr("insert_link")(lnk, mark);
}

// The point and text stay positional; size and colours go by keyword.
py::object insert_text(py::handle page, py::handle point, py::handle text, py::handle fontsize,
                       py::handle color, py::handle fill) {
    return page.attr("insert_text")(point, text, "fontsize"_a = fontsize, "color"_a = color,
                                    "fill"_a = fill);
}

py::object insert_textbox(py::handle page, py::handle rect, py::handle buffer, py::handle fontsize,
                          py::handle color, py::handle fill) {
    return page.attr("insert_textbox")(rect, buffer, "fontsize"_a = fontsize, "color"_a = color,
                                       "fill"_a = fill);
}

// All three image sources are passed by keyword as given, so a caller sets one and leaves the
// others None.
py::object insert_image(py::handle page, py::handle rect, py::handle filename, py::handle pixmap,
                        py::handle stream) {
    return page.attr("insert_image")(rect, "filename"_a = filename, "pixmap"_a = pixmap,
                                     "stream"_a = stream);
}

py::object search_for(py::handle page, py::handle text, py::handle quads, py::handle clip) {
    // PyMuPDF dereferences a None needle in its C layer and crashes the process.
    if (text.is_none()) throw py::type_error("the text to search for must be a str, not None");
    // The needle is positional; `quads` and `clip` bind by keyword.
    return page.attr("search_for")(text, "quads"_a = quads, "clip"_a = clip);
}

py::object write_text(py::handle page, py::handle rect, py::handle writers, py::handle color) {
    return page.attr("write_text")(rect, writers, "color"_a = color);
}

}  // namespace tessarik::pymupdf
