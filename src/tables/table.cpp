#include "tables/table.hpp"

#include "core/ndarray.hpp"
#include "tables/edges.hpp"
#include "tables/separators.hpp"

namespace tessarik {

namespace {

std::int64_t first_row_cells(py::handle lines) {
    if (py::len(lines) == 0) return 0;
    return static_cast<std::int64_t>(py::len(lines[py::int_(0)].attr("boxs")));
}

}  // namespace

Table::Table(py::handle page_in, py::handle lines_in, const py::tuple& coords)
    : BaseElement(page_in, lines_in, coords), boxs(py::list()) {
    rows = static_cast<std::int64_t>(py::len(lines));
    cols = first_row_cells(lines);
}

void Table::add_edges() {
    if (grid.is_none()) return;
    visit_raster(grid, Access::write, [](auto view) { tessarik::add_edges(view); });
}

void Table::clip_edges() {
    if (grid.is_none()) return;
    const auto bounds =
        visit_raster(grid, Access::write, [](auto view) { return rule_bounds(view); });
    if (!bounds) {
        add_edges();
        return;
    }
    // The right and bottom edges name the last rule column and row, not one past them.
    const Num x0 = x, y0 = y;
    r = x0 + Num::integer(bounds->last_col);
    b = y0 + Num::integer(bounds->last_row);
    x = x0 + Num::integer(bounds->first_col);
    y = y0 + Num::integer(bounds->first_row);
    // numpy slicing keeps the window a view onto the same raster.
    grid = grid[py::make_tuple(py::slice(bounds->first_row, bounds->last_row + 1, 1),
                               py::slice(bounds->first_col, bounds->last_col + 1, 1))];
    add_edges();
}

void Table::deal_sub_binary() {
    // A table with no page has not been read by OCR.
    auto is_ocr = [this] { return !page.is_none() && is_true(page.attr("is_ocr")); };
    if (binary.is_none()) {
        // Without a text mask there is nothing to cut, but the cell search still rewrites
        // the window; a window with cells needs the mask.
        const bool has_cells = visit_raster(grid, Access::write, [](auto g) {
            return !find_cells_from_grid(g).empty();
        });
        if (has_cells) throw py::type_error("the table has no text mask (binary is None)");
        return;
    }
    visit_raster(grid, Access::write, [&](auto g) {
        visit_raster(binary, Access::read,
                     [&](auto text) { tessarik::deal_sub_binary(g, text, is_ocr); });
    });
}

int Table::visit_refs(visitproc visit, void* arg) const {
    if (int rc = BaseElement::visit_refs(visit, arg)) return rc;
    Py_VISIT(grid.ptr());
    Py_VISIT(binary.ptr());
    Py_VISIT(boxs.ptr());
    return 0;
}

void Table::clear_refs() {
    BaseElement::clear_refs();
    grid = py::none();
    binary = py::none();
    boxs = py::none();
}

}  // namespace tessarik
