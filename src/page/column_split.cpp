// Page._split_columns: the page's elements shared out into columns at the gutters of their
// vertical projection, each column with its own part of the ruling raster.
#include "core/ndarray.hpp"
#include "elements/elements.hpp"
#include "page/analysis.hpp"
#include "page/columns.hpp"
#include "page/page.hpp"

namespace tessarik {

namespace {

// The x of an element's unrounded centre.
double centre_x(py::handle element) {
    if (py::isinstance<Box>(element)) return Rect::of(element).centre_x().value();
    return as_double(element.attr("center")[py::int_(0)]);
}

// Moves columns 0..k of the page raster into a column raster of zeros of its shape.
void move_columns(py::handle grid, py::handle column, std::int64_t k) {
    const auto page_view = int64_raster(grid);
    const auto column_view = int64_raster(column);
    if (page_view && column_view) {
        move_columns(*page_view, *column_view, k, rows_in_use(*page_view));
        return;
    }
    // A raster of another kind (set on the page by a caller) goes through the array library.
    const py::tuple left_of_cut = py::make_tuple(py::slice(py::none(), py::none(), py::none()),
                                                 py::slice(0, k + 1, 1));
    column[left_of_cut] = grid[left_of_cut];
    grid[left_of_cut] = 0;
}

// [elements of a column, its ruling raster]
py::list column_pair(py::handle elements, py::handle raster) {
    py::list pair;
    pair.append(elements);
    pair.append(raster);
    return pair;
}

}  // namespace

py::list split_columns(py::handle page_obj, py::handle meta_list) {
    py::object grid = page_obj.cast<const Page&>().grid;
    const auto [rows, cols] = raster_shape(grid);
    std::vector<py::object> elements;
    std::vector<CellBox> rects;
    for (py::handle e : meta_list) {
        elements.push_back(py::reinterpret_borrow<py::object>(e));
        // Pictures are shared out by their centres but take no part in finding the columns.
        if (!py::isinstance<Graph>(e)) rects.push_back(element_cells(e));
    }
    const std::vector<std::int64_t> cuts = split_column_cuts(rects, rows, cols);
    py::list result;
    if (cuts.empty()) {
        result.append(column_pair(meta_list, grid));
        return result;
    }
    std::vector<double> centres;
    for (const py::object& e : elements) centres.push_back(centre_x(e));
    std::vector<std::size_t> remainder(elements.size());
    for (std::size_t i = 0; i < remainder.size(); ++i) remainder[i] = i;
    for (std::int64_t k : cuts) {
        // A page-sized raster holding the page raster's columns up to the cut (those left of
        // the previous cut are zero by now), so that every column keeps page coordinates.
        py::array_t<std::int64_t> column = zero_raster(rows, cols);
        move_columns(grid, column, k);
        py::list column_elements;
        std::vector<std::size_t> right;
        for (std::size_t i : remainder) {
            if (centres[i] <= static_cast<double>(k))
                column_elements.append(elements[i]);
            else
                right.push_back(i);
        }
        result.append(column_pair(column_elements, column));
        remainder = std::move(right);
    }
    py::list last_elements;
    for (std::size_t i : remainder) last_elements.append(elements[i]);
    result.append(column_pair(last_elements, grid));
    return result;
}

}  // namespace tessarik
