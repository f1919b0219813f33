// BaseElement: the common base of every page element (paragraphs, titles, pictures, tables).
// An element is the box of its rectangle that owns its text lines and their characters, keeps
// a back reference to its page, and keeps the raw PDF text that belongs to it (`_blocks`).
#pragma once

#include "elements/text_line.hpp"

namespace tessarik {

class BaseElement : public Box {
public:
    py::object lines;     // list of TextLine (a table's rows)
    py::object page;      // the owning Page or None; not owned
    py::object parent = py::none();
    py::object children;  // a new empty list
    py::object blocks;    // `_blocks`: one raw "lines" list per raw text block
    // Whether the page analysis handed the element its share of the page's raw text (possibly
    // none). Such an element never reads the raw text under its rectangle: what lies there
    // belongs to the elements it was handed to, and a character is held by one element only.
    bool blocks_handed = false;

    // BaseElement(page, lines, *args): `lines` must be a list (None passes the type check and
    // then fails as not iterable); the rectangle is the coordinates, else the bounding box of
    // the lines' characters. Every element kind, tables included, builds through this one.
    BaseElement(py::handle page, py::handle lines, const py::tuple& coords);

    // Refills an empty `chars` from the lines, then joins the characters.
    py::object text() override;

    // `_blocks` itself; when it is empty, the element has a PDF page and was not handed its
    // text, first fills it from the raw text of the element's own rectangle.
    py::object get_blocks();

    // Rebuilds `lines` and `chars` from get_blocks(); the rectangle stays.
    void layout(py::handle self);

    // The element's top edge in document-wide coordinates.
    py::object global_y() const;

    int visit_refs(visitproc visit, void* arg) const override;
    void clear_refs() override;
};

// The base element's `layout`, for kinds that override it and fall back on it.
void base_layout(py::handle element);

}  // namespace tessarik
