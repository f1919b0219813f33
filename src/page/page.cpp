#include "page/page.hpp"

#include <utility>

#include "bridges/pymupdf.hpp"
#include "core/ndarray.hpp"
#include "elements/text_line.hpp"

namespace tessarik {

Page::Page(py::handle doc_in, py::handle index_in, const py::tuple& coords)
    : Box(py::list(), coords),
      meta_list(py::list()),
      doc(py::reinterpret_borrow<py::object>(doc_in)),
      index(py::reinterpret_borrow<py::object>(index_in)) {
    if (!doc.is_none()) own = pymupdf::page_at(doc, index);
}

void Page::fresh() { set_chars(chars_of(meta_list)); }

py::object Page::binary() {
    while (deferred_binary_) {
        const std::int64_t rows = deferred_binary_->rows, cols = deferred_binary_->cols;
        // Making the array can run Python code (a collection, a finaliser, another thread) that
        // assigns or records the raster anew; painting it from the record runs none.
        py::array_t<std::int64_t> raster = zero_raster(rows, cols);
        if (!deferred_binary_) break;  // assigned meanwhile: that raster stands
        if (deferred_binary_->rows != rows || deferred_binary_->cols != cols) continue;
        const RasterView<std::int64_t> view(raster.mutable_data(), rows, cols);
        for (const CellBox& c : deferred_binary_->cells) paint_cells(view, c);
        binary_ = std::move(raster);
        deferred_binary_.reset();
    }
    return binary_;
}

void Page::set_binary(py::object raster) {
    binary_ = std::move(raster);
    deferred_binary_.reset();
}

void Page::defer_binary(std::int64_t rows, std::int64_t cols, std::vector<CellBox> cells) {
    // Cells off the raster paint nothing and need not be kept.
    std::erase_if(cells, [&](const CellBox& c) { return clamp_cells(c, rows, cols).empty(); });
    cells.shrink_to_fit();
    binary_ = py::none();
    deferred_binary_ = DeferredRaster{rows, cols, std::move(cells)};
}

int Page::visit_refs(visitproc visit, void* arg) const {
    if (int rc = Box::visit_refs(visit, arg)) return rc;
    for (const py::object* ref : {&meta_list, &doc, &index, &rotate, &scale, &own, &is_ocr, &grid,
                                  &binary_})
        Py_VISIT(ref->ptr());
    return 0;
}

void Page::clear_refs() {
    Box::clear_refs();
    for (py::object* ref : {&meta_list, &doc, &index, &rotate, &scale, &own, &is_ocr, &grid,
                            &binary_})
        *ref = py::none();
    deferred_binary_.reset();
}

}  // namespace tessarik
