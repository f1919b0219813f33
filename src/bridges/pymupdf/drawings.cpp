/*
 * Turns PyMuPDF vector drawings into a rotated frame, and wraps the Shape calls that draw
 * rectangles into a page. drawings() reads the compact drawing list. Unless the turn is the
 * identity, it rewrites each mapping in place: the rectangle through turned_edges and every path
 * item through turned_item. A shape is drawn into, then finished with its colours, then committed,
 * which writes it over the page's existing content.
 */
#include "bridges/pymupdf/drawings.hpp"

#include <string>

#include "bridges/pymupdf/layer.hpp"
#include "bridges/pymupdf/pymupdf.hpp"

namespace tessarik::pymupdf {

using namespace py::literals;

namespace {

// A path item turned: a line's or a curve's points, a rectangle ("re"), a quadrilateral's
// corners ("qu"); items of other kinds stay as they are.
py::object turned_item(py::handle item, const QuarterTurn& turn) {
    // Entry 0 is the item's kind code and the remaining entries are its operands.
    py::tuple entries(py::reinterpret_borrow<py::object>(item));
    // An item with no operands has nothing to turn, so it comes back as a tuple unchanged.
    if (entries.size() < 2) return entries;
    const std::string kind = py::str(entries[0]);
    py::list out;
    out.append(entries[0]);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        py::handle entry = entries[i];
        // For lines and curves every operand is a point, so each one is turned.
        if (kind == "l" || kind == "c") {
            out.append(turned_point(entry, turn));
        } else if (kind == "re" && i == 1) {
            out.append(turned_edges(entry, turn));
        } else if (kind == "qu" && i == 1) {
            py::list corners;
            for (py::handle corner : entry) corners.append(turned_point(corner, turn));
            out.append(py::tuple(corners));
        } else {
            out.append(entry);
        }
    }
    return py::tuple(out);
}

}  // namespace

py::object drawings(py::handle page, const QuarterTurn& turn) {
    py::object draws = page.attr("get_cdrawings")();
    // With the identity turn, the library's list is returned exactly as it was read.
    if (turn.identity()) return draws;
    for (py::handle d : draws) {
        if (d.contains("rect")) d["rect"] = turned_edges(d["rect"], turn);
        if (!d.contains("items")) continue;
        py::list items;
        try {
            for (py::handle item : d["items"]) items.append(turned_item(item, turn));
            d["items"] = items;
        } catch (py::error_already_set& e) {
            // Only the errors that come from reading an oddly shaped item are absorbed; every
            // other error propagates.
            if (!e.matches(PyExc_TypeError) && !e.matches(PyExc_IndexError) &&
                !e.matches(PyExc_ValueError))
                throw;
            // A path that cannot be read through cannot be turned: the drawing is judged
            // whole, by its turned rectangle.
            d["items"] = py::none();
        }
    }
    return draws;
}

py::list drawing_rects(py::handle page) {
    py::list rects;
    // Uses get_drawings rather than the compact form and applies no turn, so these rectangles stay
    // in the library's own frame.
    for (py::handle drawing : page.attr("get_drawings")()) rects.append(drawing[py::str("rect")]);
    return rects;
}

py::object new_shape(py::handle page) { return module().attr("Shape")(page); }

py::object page_shape(py::handle page) { return page.attr("new_shape")(); }
void draw_rect(py::handle shape, py::handle r) { shape.attr("draw_rect")(r); }

void finish(py::handle shape, py::handle width, py::handle color, py::handle fill) {
    shape.attr("finish")("width"_a = width, "color"_a = color, "fill"_a = fill);
}

void finish_colour(py::handle shape, py::handle color, py::handle fill) {
    shape.attr("finish")("color"_a = color, "fill"_a = fill);
}

// overlay=true places the shape after the existing content, so it is drawn on top of it.
void commit(py::handle shape) { shape.attr("commit")("overlay"_a = true); }

}  // namespace tessarik::pymupdf
