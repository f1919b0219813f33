// TextLine: one line of text, assembled from pieces (PDF spans, OCR text boxes, table cells).
#pragma once

#include "core/box.hpp"

namespace tessarik {

// A new list of every character of every piece, piece by piece, each piece's chars in order.
// `pieces` may be any iterable of objects with `chars` (a TypeError when it cannot be
// iterated, an AttributeError for a piece without chars). The characters are shared.
py::list chars_of(py::handle pieces);

class TextLine : public Box {
public:
    // The caller's list itself: other code adds or removes pieces and then calls fresh().
    py::object boxs;

    // TextLine(boxs, *args): the rectangle is the coordinates, or else the bounding box of the
    // pieces' characters; it is never recomputed from the pieces afterwards.
    TextLine(py::handle boxs, const py::tuple& coords);

    // Takes the pieces' characters again; the rectangle stays.
    void fresh() { set_chars(chars_of(boxs)); }

    int visit_refs(visitproc visit, void* arg) const override;
    void clear_refs() override;
};

}  // namespace tessarik
