/*
 * Binds TextLine to Python: a Box whose characters are gathered from its pieces, piece by piece,
 * when it is built and again on fresh(). Ordering goes by top edge, then left edge, while equality
 * and hashing go by text alone, so two lines of the same text at different places compare equal.
 * json writes the line's edges, type and piece records, and load rebuilds the pieces through
 * Box.load before calling the class with the stored edges.
 */
#include "elements/text_line.hpp"

#include "core/dict.hpp"
#include "elements/elements.hpp"
#include "module/init.hpp"

namespace tessarik {

py::list chars_of(py::handle pieces) {
    py::list out;
    for (py::handle piece : pieces) {
        // Box pieces are read through chars_if_made rather than the chars attribute; any other
        // piece goes through Python attribute lookup, so any object with chars serves.
        py::object piece_chars =
            py::isinstance<Box>(piece)
                ? py::reinterpret_borrow<py::object>(py::cast<const Box&>(piece).chars_if_made())
                : piece.attr("chars");
        if (!piece_chars) continue;  // a box whose own empty list is not made yet
        for (py::handle ch : piece_chars) out.append(ch);
    }
    return out;
}

// The characters are taken from boxs_in before boxs is stored, so the base Box sees them when it
// sets the rectangle.
TextLine::TextLine(py::handle boxs_in, const py::tuple& coords)
    : Box(chars_of(boxs_in), coords), boxs(py::reinterpret_borrow<py::object>(boxs_in)) {}

int TextLine::visit_refs(visitproc visit, void* arg) const {
    if (int rc = Box::visit_refs(visit, arg)) return rc;
    // The piece list is reported to Python's cycle collector, as pieces may refer back to the
    // line.
    Py_VISIT(boxs.ptr());
    return 0;
}

void TextLine::clear_refs() {
    Box::clear_refs();
    // Dropping the list to None breaks any cycle through the pieces when the collector clears the
    // line.
    boxs = py::none();
}

namespace {

// Reading order: by top edge, then by left edge on the same top edge; exact comparisons.
py::object less(const TextLine& self, py::handle other) {
    py::object oy = other.attr("y");
    py::object sy = self.y.to_python();
    if (py_eq(sy, oy)) return py_rich_compare(self.x.to_python(), other.attr("x"), Py_LT);
    return py_rich_compare(sy, oy, Py_LT);
}

py::object three_way(const TextLine& self, py::handle other) {
    py::object oy = other.attr("y");
    py::object sy = self.y.to_python();
    // On the same top edge the left edges decide: with y 10 for both and x 5 against 8, the result
    // is -3, so this line comes first.
    if (py_eq(sy, oy)) return self.x.to_python() - other.attr("x");
    return sy - oy;
}

// A piece's box record, followed by its spans unless both are 1. The spans go into a copy,
// taken as dict(record) would take it, so a piece whose record is some other mapping keeps
// its keys.
py::object piece_record(py::handle piece) {
    py::object rec = piece.attr("json")();
    py::object row_span = piece.attr("row_span"), col_span = piece.attr("col_span");
    py::int_ one(1);
    if (py_eq(row_span, one) && py_eq(col_span, one)) return rec;
    py::dict out;
    // PyDict_Update copies any mapping, so a record that is not a dict still yields a dict with
    // its keys; a failure propagates as a Python error.
    if (PyDict_Update(out.ptr(), rec.ptr()) != 0) throw py::error_already_set();
    out["row_span"] = row_span;
    out["col_span"] = col_span;
    return out;
}

py::dict line_record(py::handle self_obj) {
    TextLine& self = self_obj.cast<TextLine&>();
    py::list pieces;
    for (py::handle piece : self.boxs) pieces.append(piece_record(piece));
    py::dict rec;
    put_record_edges(rec, self.rect_edges());
    // The type is the lower-cased class name, so a subclass writes its own name.
    rec["type"] = py::str(type_name_lower(self_obj));
    rec["boxs"] = pieces;
    return rec;
}

py::object load(py::handle cls, py::handle j) {
    py::object box_load = py::type::of<Box>().attr("load");
    py::list pieces;
    // Each entry is made a Dict before Box.load reads it, so plain dicts from JSON load too.
    for (py::handle entry : j.attr("boxs")) pieces.append(box_load(make_dict(entry)));
    // The edges are passed as stored, so the rectangle is the recorded one, not one taken from the
    // pieces' characters.
    return cls(pieces, j.attr("x"), j.attr("y"), j.attr("r"), j.attr("b"));
}

}  // namespace

void init_text_line(py::module_& m) {
    py::class_<TextLine, Box> cls(m, "TextLine",
                                  "One line of text: its pieces (spans, text boxes or table "
                                  "cells) and their characters.",
                                  py::dynamic_attr(), gc_type_setup(), layout_metaclass());
    cls.def(py::init([](py::handle boxs, const py::args& coords) {
                return std::make_unique<TextLine>(boxs, coords);
            }),
            py::arg("boxs"),
            "A line over the pieces `boxs` (a list of Box), with the edges x, y, r, b as *args;\n"
            "with fewer than four, the bounding box of the pieces' characters.");
    cls.def_readwrite("boxs", &TextLine::boxs,
                      "The pieces of the line, each a Box with characters: the very list given.");
    def_method(cls, "fresh", &TextLine::fresh,
               "Takes the characters of the pieces again, piece by piece, as the line's chars.");
    cls.def(
        "__eq__", [](TextLine& self, py::handle other) {
            // Equality compares text only, unlike ordering, which compares position; hashing
            // follows the text, consistent with it.
            return py_rich_compare(self.text(), other.attr("text"), Py_EQ);
        },
        py::arg("other"), "Whether the texts are equal.");
    cls.def("__cmp__", &three_way, py::arg("other"),
            "The difference in y, or in x on the same y: negative when the line comes first.");
    cls.def("__lt__", &less, py::arg("other"), "Reading order: by y, then by x.");
    cls.def("__hash__", [](TextLine& self) { return py::hash(self.text()); },
            "The hash of the text.");
    def_method(cls, "json", &line_record,
               "The line record: x, y, r, b, type and the records of its pieces (boxs).");
    def_classmethod(cls, "load", &load, py::arg("j"),
                    "A line of the class called on from its record `j` (a Dict), its pieces "
                    "read as Box.");
}

}  // namespace tessarik
