#include "page/page.hpp"

#include "elements/text_line.hpp"
#include "bridges/pymupdf.hpp"

namespace tessarik {

Page::Page(py::handle doc_in, py::handle index_in, const py::tuple& coords)
    : Box(py::list(), coords),
      meta_list(py::list()),
      doc(py::reinterpret_borrow<py::object>(doc_in)),
      index(py::reinterpret_borrow<py::object>(index_in)) {
    if (!doc.is_none()) own = pymupdf::page_at(doc, index);
}

void Page::fresh() { set_chars(chars_of(meta_list)); }

int Page::visit_refs(visitproc visit, void* arg) const {
    if (int rc = Box::visit_refs(visit, arg)) return rc;
    for (const py::object* ref : {&meta_list, &doc, &index, &rotate, &scale, &own, &is_ocr, &grid,
                                  &binary})
        Py_VISIT(ref->ptr());
    return 0;
}

void Page::clear_refs() {
    Box::clear_refs();
    for (py::object* ref : {&meta_list, &doc, &index, &rotate, &scale, &own, &is_ocr, &grid,
                            &binary})
        *ref = py::none();
}

}  // namespace tessarik
