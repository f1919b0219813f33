#include "page/page.hpp"

#include <utility>

#include "bridges/pymupdf/pymupdf.hpp"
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

namespace {

// A zeroed raster of the record's cell type and size.
py::array zeroed(const MarkedRaster& raster) {
    if (raster.type == CellType::uint8) return zero_mask(raster.rows, raster.cols);
    return zero_raster(raster.rows, raster.cols);
}

bool same_shape(const MarkedRaster& a, const MarkedRaster& b) {
    return a.type == b.type && a.rows == b.rows && a.cols == b.cols;
}

template <class T>
void paint_marks(py::array& target, const MarkedRaster& raster) {
    const RasterView<T> view(static_cast<T*>(target.mutable_data()), raster.rows, raster.cols);
    for (const MarkedCells& m : raster.marks) paint_cells(view, m.cells, static_cast<T>(m.value));
}

}  // namespace

py::object Page::binary() {
    while (deferred_binary_) {
        const MarkedRaster shape{deferred_binary_->type, deferred_binary_->rows,
                                 deferred_binary_->cols, {}};
        // Making the array can run Python code (a collection, a finaliser, another thread) that
        // assigns or records the raster anew; painting it from the record runs none.
        py::array raster = zeroed(shape);
        if (!deferred_binary_) break;  // assigned meanwhile: that raster stands
        if (!same_shape(*deferred_binary_, shape)) continue;
        if (shape.type == CellType::uint8)
            paint_marks<std::uint8_t>(raster, *deferred_binary_);
        else
            paint_marks<std::int64_t>(raster, *deferred_binary_);
        binary_ = std::move(raster);
        deferred_binary_.reset();
    }
    return binary_;
}

void Page::set_binary(py::object raster) {
    binary_ = std::move(raster);
    deferred_binary_.reset();
}

void Page::defer_binary(MarkedRaster raster) {
    // Cells off the raster paint nothing and need not be kept.
    std::erase_if(raster.marks, [&](const MarkedCells& m) {
        return clamp_cells(m.cells, raster.rows, raster.cols).empty();
    });
    raster.marks.shrink_to_fit();
    binary_ = py::none();
    deferred_binary_ = std::move(raster);
}

void Page::defer_binary(std::int64_t rows, std::int64_t cols, const std::vector<CellBox>& cells) {
    MarkedRaster raster{CellType::int64, rows, cols, {}};
    raster.marks.reserve(cells.size());
    for (const CellBox& c : cells) raster.marks.push_back({c, 1});
    defer_binary(std::move(raster));
}

bool shown_quarter_turned(py::handle page) {
    if (const PageReading* p = analysed_reading(page)) return p->analysed_turn->swap;
    py::object rotate = py::getattr(page, "rotate", py::none());
    const bool quarter = PyLong_Check(rotate.ptr()) && rotate.cast<long long>() % 180 != 0;
    const bool pdf_road = !is_true(py::getattr(page, "is_ocr", py::none())) &&
                          py::getattr(page, "scale", py::int_(1)).equal(py::int_(1));
    return quarter && pdf_road;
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
