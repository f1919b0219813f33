/*
 * Defines the Python Char class, a Box for one character that also holds its text and font. The
 * constructor checks the value before Box converts the coordinates, and passes None as chars, so a
 * Char gets no characters list of its own. Garbage-collector support adds font and str to what Box
 * visits and clears. Equality checks the rectangle first and reads str only when the edges match.
 */
#include "core/char.hpp"

namespace tessarik {

namespace {

// The Box part is built first; the value's type is checked before it converts coordinates.
py::handle no_chars_once_checked(py::handle value) {
    // This runs as the base initializer's argument, so a bad value fails before any coordinate is
    // converted.
    require_text(value, "value");
    return py::none();
}

}  // namespace

Char::Char(py::handle value, const py::tuple& coords)
    : Box(no_chars_once_checked(value), coords), str(py::reinterpret_borrow<py::object>(value)) {}

int Char::visit_refs(visitproc visit, void* arg) const {
    // The base is visited first, and a nonzero result ends the visit at once, as traversal
    // requires.
    if (int rc = Box::visit_refs(visit, arg)) return rc;
    Py_VISIT(font.ptr());
    Py_VISIT(str.ptr());
    return 0;
}

void Char::clear_refs() {
    Box::clear_refs();
    // The fields are reset to None, not null, so font and str stay readable after the references
    // are cleared.
    font = py::none();
    str = py::none();
}

namespace {

// The rectangle first, through the box equality; `other.str` is read only when it matches.
py::object equals(const Char& self, py::handle other) {
    if (!rect_equals(self, other)) return py::bool_(false);
    return py_rich_compare(self.str, other.attr("str"), Py_EQ);
}

}  // namespace

void init_char(py::module_& m) {
    py::class_<Char, Box> cls(m, "Char", "A box for one character: its text, font and colour.",
                              py::dynamic_attr(), gc_type_setup(), layout_metaclass());
    cls.def(py::init([](py::handle value, const py::args& coords) {
                return std::make_unique<Char>(value, coords);
            }),
            py::arg("value") = "",
            "The character `value` (a text, or None) in the box whose edges x, y, r, b are "
            "*args;\nno characters of its own, font None, colour 0.");
    cls.def_property_readonly("text", [](Char& self) { return self.text(); },
                              "The character itself (str).");
    cls.def(
        "__str__",
        [](py::handle self) {
            return py::module_::import("json").attr("dumps")(self.attr("json")(),
                                                             py::arg("ensure_ascii") = false);
        },
        "The string form: the JSON text of the character's record.");
    cls.def("__eq__", &equals, py::arg("other"),
            "Whether the rectangle and the character are equal (characters are not hashable).");
    cls.def_readwrite("font", &Char::font, "The font name; None until a PDF span sets it.");
    cls.def_readwrite("str", &Char::str, "The character.");
    cls.attr("__slots__") = py::make_tuple("x", "y", "r", "b", "font", "color", "str");
}

}  // namespace tessarik
