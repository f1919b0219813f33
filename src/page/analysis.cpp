// What the stages of the PDF road share: the PDF library's mappings and the page rasters as the
// analysis reads them, and the elements' text lines, rectangles and pieces as raster cells.
#include <type_traits>

#include "core/ndarray.hpp"
#include "page/analysis.hpp"
#include "tables/table.hpp"

namespace tessarik {

// Plain dicts are read directly with a borrowed reference, so a missing key gives None without
// raising; any other mapping goes through its own get(), which decides what a missing key returns.
py::object item_or_none(py::handle mapping, const char* key) {
    if (PyDict_Check(mapping.ptr())) {
        PyObject* v = PyDict_GetItemString(mapping.ptr(), key);
        return v ? py::reinterpret_borrow<py::object>(v) : py::none();
    }
    return mapping.attr("get")(key);
}

std::optional<RasterView<std::int64_t>> int64_raster(py::handle raster) {
    if (!py::isinstance<py::array>(raster)) return std::nullopt;
    auto a = py::reinterpret_borrow<py::array>(raster);
    // Each check matches the memory the int64 view will write: two dimensions, 8-byte signed
    // items, writable, aligned, native byte order; any mismatch yields nothing instead of an
    // error.
    if (a.ndim() != 2 || a.dtype().kind() != 'i' || a.itemsize() != 8 || !a.writeable() ||
        !(a.flags() & py::detail::npy_api::NPY_ARRAY_ALIGNED_) ||
        !a.dtype().attr("isnative").cast<bool>())
        return std::nullopt;
    // visit_raster hands over a view typed by the array's dtype, and only the int64 view is kept.
    return visit_raster(raster, Access::write,
                        [](auto view) -> std::optional<RasterView<std::int64_t>> {
                            if constexpr (std::is_same_v<decltype(view), RasterView<std::int64_t>>)
                                return view;
                            return std::nullopt;
                        });
}

std::pair<std::int64_t, std::int64_t> raster_shape(py::handle raster) {
    py::tuple shape = raster.attr("shape");
    if (shape.size() != 2)
        throw py::value_error("expected a 2-D raster, got " + std::to_string(shape.size()) + "-D");
    return {shape[0].cast<std::int64_t>(), shape[1].cast<std::int64_t>()};
}

py::object element_lines(py::handle element) {
    // Instances of the bound C++ classes are read through their members; any other object falls
    // back to attribute lookup, so Python objects of the same shape also work.
    if (py::isinstance<BaseElement>(element)) return element.cast<const BaseElement&>().lines;
    return element.attr("lines");
}

bool element_is_line(py::handle element) {
    if (py::isinstance<Box>(element)) return element.cast<const Box&>().is_line();
    return is_true(element.attr("is_line"));
}

py::object line_pieces(py::handle line) {
    if (py::isinstance<TextLine>(line)) return line.cast<const TextLine&>().boxs;
    return line.attr("boxs");
}

void append_piece_cells(std::vector<CellBox>& out, py::handle element) {
    // Only a table whose rows are cells keeps piece rectangles relative to its own corner; every
    // other element's pieces are already in page coordinates.
    const bool relative =
        py::isinstance<Table>(element) && element.cast<const Table&>().rows_are_cells;
    const Rect origin = relative ? Rect::of(element) : Rect{};
    for (py::handle line : element_lines(element))
        for (py::handle piece : line_pieces(line)) {
            Rect e = Rect::of(piece);
            // Example: a table at (100, 50) with a piece at (5, 10, 20, 18) gives page rectangle
            // (105, 60, 120, 68) before rounding outwards.
            if (relative) e = {e.x + origin.x, e.y + origin.y, e.r + origin.x, e.b + origin.y};
            out.push_back(outward_cells(e.x.value(), e.y.value(), e.r.value(), e.b.value()));
        }
}

CellBox element_cells(py::handle element) {
    if (py::isinstance<Box>(element)) {
        const Rect e = Rect::of(element);
        return outward_cells(e.x.value(), e.y.value(), e.r.value(), e.b.value());
    }
    // Non-Box elements give their rectangle as an indexable `rect` of four numbers, each read
    // through float().
    py::object r = element.attr("rect");
    return outward_cells(as_double(r[py::int_(0)]), as_double(r[py::int_(1)]),
                         as_double(r[py::int_(2)]), as_double(r[py::int_(3)]));
}

}  // namespace tessarik
