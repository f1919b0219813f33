// Page: one page of the document, the box of its rectangle, with its elements, its rasters
// and the PDF library's page it reads from.
#pragma once

#include "core/box.hpp"

namespace tessarik {

class Page : public Box {
public:
    py::object meta_list;                // the page's elements, in page order
    py::object doc;                      // the owning Document or None; not owned
    py::object index;                    // 0-based page number in doc
    py::object rotate = py::int_(0);     // degrees
    py::object scale = py::int_(1);      // image rows per page unit on OCR pages
    py::object own = py::none();         // the PDF library's page, or None
    py::object is_ocr = py::bool_(false);
    py::object grid = py::none();        // ruling raster
    py::object binary = py::none();      // text raster

    // Page(doc, index, *args): the rectangle from args as for a box without characters;
    // `own` is doc[index] when there is a document (its error passes through).
    Page(py::handle doc, py::handle index, const py::tuple& coords);

    // `chars` becomes the characters of all elements, element by element.
    void fresh();

    int visit_refs(visitproc visit, void* arg) const override;
    void clear_refs() override;
};

}  // namespace tessarik
