#include "imagelayout/image_layout.hpp"

#include <pybind11/numpy.h>

#include <string>
#include <vector>

#include "core/ndarray.hpp"
#include "imagelayout/column_strips.hpp"
#include "imagelayout/crossings.hpp"
#include "imagelayout/image_files.hpp"
#include "imagelayout/image_masks.hpp"
#include "imagelayout/mat_bridge.hpp"
#include "imagelayout/pictures.hpp"

namespace tessarik {

namespace {

py::array read_image_file(py::handle img_path) {
    if (img_path.is_none())
        throw py::type_error("ImageLayout needs an image file path when no img is given");
    return adopt_mat(read_colour_image(path_bytes(img_path)));
}

// Python's true division, so that a page height of 0 is a ZeroDivisionError and any number
// type the page uses divides as it would in Python.
py::object true_divide(py::handle a, py::handle b) {
    PyObject* q = PyNumber_TrueDivide(a.ptr(), b.ptr());
    if (!q) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(q);
}

const py::object& required(const py::object& field, const char* name) {
    if (!field) {
        PyErr_Format(PyExc_AttributeError, "'ImageLayout' object has no attribute '%s'", name);
        throw py::error_already_set();
    }
    return field;
}

// img[:, l:r], a view sharing img's memory.
py::object column_range(py::handle img, std::int64_t l, std::int64_t r) {
    return img[py::make_tuple(py::slice(), py::slice(l, r, 1))];
}

// A rule mask of `binary`, made by `rules`, as a new array.
using RuleKernel = void (*)(const cv::Mat&, cv::Mat&);
py::array_t<std::uint8_t> rule_mask(py::handle binary, RuleKernel rules) {
    const ArrayMat ink = mask_mat(binary, "binary");
    NewMask out(ink.mat().rows, ink.mat().cols);
    rules(ink.mat(), out.mat);
    return out.checked_array();
}

}  // namespace

ImageLayout::ImageLayout(py::handle img_path, py::handle img_in, py::handle page_in) {
    img = img_in.is_none() ? read_image_file(img_path) : py::reinterpret_borrow<py::object>(img_in);
    const ArrayMat image(img, "img");
    NewMask ink(image.mat().rows, image.mat().cols);
    ink_mask(image.mat(), ink.mat);
    binary = ink.checked_array();
    rows = image.mat().rows;
    cols = image.mat().cols;
    meta_list = py::list();
    page = py::reinterpret_borrow<py::object>(page_in);
    if (!page.is_none()) page.attr("scale") = true_divide(py::int_(rows), page.attr("height"));
}

const py::object& ImageLayout::grid_row_or_raise() const {
    return required(grid_row, "grid_row");
}
const py::object& ImageLayout::grid_col_or_raise() const {
    return required(grid_col, "grid_col");
}

void ImageLayout::recognize_row() {
    grid_row = rule_mask(binary, &row_rules);
}

void ImageLayout::recognize_column() {
    grid_col = rule_mask(binary, &column_rules);
}

void ImageLayout::recognize_table() {
    const ArrayMat row = mask_mat(grid_row_or_raise(), "grid_row");
    const ArrayMat col = mask_mat(grid_col_or_raise(), "grid_col");
    const ArrayMat ink = mask_mat(binary, "binary");
    require_shape(row, ink.mat().size(), "grid_row");
    require_shape(col, ink.mat().size(), "grid_col");
    const int h = ink.mat().rows, w = ink.mat().cols;
    // Both masks are made in matrices of their own and only their marks are copied into the
    // page's rasters (zeroed memory), so that a page without rules or text keeps rasters
    // that take almost no memory. The rules pass through on their way into the int64 raster.
    // The column rules of short tables join the long ones, in the ruling-line mask and among
    // the rules printed on the page alike.
    cv::Mat joining, columns, rules, blocks;
    joining_rules(ink.mat(), row.mat(), joining);
    cv::bitwise_or(col.mat(), joining, columns);
    text_blocks(ink.mat(), row.mat(), columns, rules, blocks);
    py::array_t<std::int64_t> wide = zero_raster(h, w);
    if (wide.size() > 0) copy_marks(rules, RasterView<std::int64_t>(wide.mutable_data(), h, w));
    py::array_t<std::uint8_t> text = kept_mask(blocks);
    grid = std::move(wide);
    block_binary = std::move(text);
    drawn_rules = rule_boxes(columns);
}

py::list ImageLayout::split_columns(py::handle self, py::handle mask) const {
    const ArrayMat m = mask_mat(mask, "binary");
    require_shape(m, {static_cast<int>(cols), static_cast<int>(rows)}, "binary");
    const std::vector<std::int64_t> cuts = strip_cuts(m.mat());
    py::list strips;
    if (cuts.size() <= 2) {
        strips.append(self);
        return strips;
    }
    py::object cls = py::type::of<ImageLayout>();
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
        strips.append(cls(py::none(), column_range(img, cuts[k], cuts[k + 1]), page));
    return strips;
}

py::list ImageLayout::recognize_point() const {
    const ArrayMat row = mask_mat(grid_row_or_raise(), "grid_row");
    const ArrayMat col = mask_mat(grid_col_or_raise(), "grid_col");
    require_shape(col, row.mat().size(), "grid_col");
    py::list points;
    for (const cv::Point& p : crossings(row.mat(), col.mat()))
        points.append(py::make_tuple(p.x, p.y));
    return points;
}

int ImageLayout::visit_refs(visitproc visit, void* arg) const {
    for (const py::object* ref :
         {&img, &binary, &meta_list, &page, &grid, &block_binary, &grid_row, &grid_col})
        Py_VISIT(ref->ptr());
    return 0;
}

void ImageLayout::clear_refs() {
    for (py::object* ref : {&img, &binary, &meta_list, &page, &grid, &block_binary})
        *ref = py::none();
    grid_row = py::object();
    grid_col = py::object();
}

py::list find_graph(py::handle gray) {
    const ArrayMat mask = mask_mat(gray, "gray");
    py::list regions;
    for (const PictureRegion& r : find_pictures(mask.mat()))
        regions.append(py::list(py::make_tuple(r.x0, r.y0, r.x1, r.y1)));
    return regions;
}

py::list consecutive(py::handle data, py::handle stepsize) {
    data.attr("sort")();
    const double step = py::float_(py::reinterpret_borrow<py::object>(stepsize)).cast<double>();
    py::object values = py::module_::import("numpy").attr("asarray")(data);
    const std::vector<std::size_t> starts =
        visit_profile(values, [&](auto sorted) { return run_starts(sorted, step); });
    py::list runs;
    std::size_t begin = 0;
    auto piece = [&](std::size_t end) {
        runs.append(values[py::slice(static_cast<py::ssize_t>(begin),
                                     static_cast<py::ssize_t>(end), 1)]);
        begin = end;
    };
    for (std::size_t start : starts) piece(start);
    piece(static_cast<std::size_t>(py::len(values)));
    return runs;
}

}  // namespace tessarik
