// The layout elements: text lines, the element base and its kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "elements/base_element.hpp"
#include "elements/text_line.hpp"

namespace tessarik {

// A numbered heading; `level` is the depth of its leading section number.
class Title : public BaseElement {
public:
    std::int64_t level = 1;
    Title(py::handle page, py::handle lines, const py::tuple& coords);
};

class Paragraph : public BaseElement {
public:
    using BaseElement::BaseElement;
};

class Header : public BaseElement {
public:
    using BaseElement::BaseElement;
};

class Footer : public BaseElement {
public:
    using BaseElement::BaseElement;
};

class Catelog : public BaseElement {
public:
    using BaseElement::BaseElement;
};

// A picture: an embedded image (by cross-reference number) or a rendered page region.
class Graph : public BaseElement {
public:
    py::object img_id = py::none();
    using BaseElement::BaseElement;

    // Whether get_pixmap gives this picture's image a quarter turned from the frame of its
    // rectangle (the unrotated page): a render of a quarter-turned page as displayed, or an
    // embedded image on a page analysed as displayed. Its width then runs along the element's
    // height.
    bool renders_turned() const;

    int visit_refs(visitproc visit, void* arg) const override;
    void clear_refs() override;
};

// Warns (UserWarning, through the interpreter's warnings) that PyMuPDF cannot decode the
// embedded image `xref` of `page`, for `reason`, and says what its picture shows instead
// (`outcome`). Raises when the warning is turned into an error.
void warn_undecodable_image(py::handle page, py::handle xref, const std::string& reason,
                            const std::string& outcome);

// The depth of the section number at the start of `text`: the run of digits and dots there,
// without its outer dots, counted in dot-separated parts (1 when there is no such run).
std::int64_t heading_level(py::handle text);

// Whether a run of characters reads as a numbered heading: one bold or coloured character,
// fewer than 40 characters, and a stripped text like "1.2 Scope".
bool is_numbered_heading(py::handle chars, py::handle text);

// Creates the Python class of an element kind, made by calling it as (page, lines, *coords);
// `doc` is the class's docstring.
template <class Kind, class Base = BaseElement>
py::class_<Kind, Base> bind_element(py::module_& m, const char* name, const char* doc) {
    py::class_<Kind, Base> cls(m, name, doc, py::dynamic_attr(), gc_type_setup(),
                               layout_metaclass());
    cls.def(py::init([](py::handle page, py::handle lines, const py::args& coords) {
                return std::make_unique<Kind>(page, lines, coords);
            }),
            py::arg("page"), py::arg("lines"),
            "An element of `page` (a Page, or None) over the text lines `lines` (a list of\n"
            "TextLine) with the edges x, y, r, b as *args; with fewer than four, the bounding\n"
            "box of the lines' characters.");
    return cls;
}

}  // namespace tessarik
