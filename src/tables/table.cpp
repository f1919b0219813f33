#include "tables/table.hpp"

#include <memory>

#include "core/ndarray.hpp"
#include "tables/edges.hpp"
#include "tables/separators.hpp"

namespace tessarik {

namespace {

std::int64_t first_row_cells(py::handle lines) {
    if (py::len(lines) == 0) return 0;
    return static_cast<std::int64_t>(py::len(lines[py::int_(0)].attr("boxs")));
}

// The text the page handed the table: the lines laid out from the raw blocks placed into it,
// then the boxes no cell took that hold characters, as one line; none when no character.
py::list handed_text(const Table& t) {
    py::list own_lines;
    if (t.text_handed)
        for (py::handle line : t.lines) own_lines.append(line);
    py::list boxes;
    if (!t.boxs.is_none())
        for (py::handle box : t.boxs)
            if (is_true(box.attr("chars"))) boxes.append(box);
    if (!boxes.empty()) own_lines.append(py::cast(std::make_unique<TextLine>(boxes, py::tuple())));
    if (chars_of(own_lines).empty()) return py::list();
    return own_lines;
}

// The text poured into the table: all its boxes, as one line.
py::list poured_text(const Table& t) {
    py::list own_lines;
    if (!is_true(t.boxs)) return own_lines;
    py::list pieces = py::reinterpret_steal<py::list>(PySequence_List(t.boxs.ptr()));
    if (!pieces) throw py::error_already_set();
    own_lines.append(py::cast(std::make_unique<TextLine>(pieces, py::tuple())));
    return own_lines;
}

}  // namespace

py::object line_like_replacement(py::handle page, const Table& t, OwnText own) {
    const py::tuple rect = edges_tuple(t.rect_edges());
    const py::list own_lines = own == OwnText::handed ? handed_text(t) : poured_text(t);
    if (own_lines.empty()) return py::cast(std::make_unique<Line>(page, rect));
    return py::cast(std::make_unique<Paragraph>(page, own_lines, rect));
}

Table::Table(py::handle page_in, py::handle lines_in, const py::tuple& coords)
    : BaseElement(page_in, lines_in, coords), boxs(py::list()) {
    rows = static_cast<std::int64_t>(py::len(lines));
    cols = first_row_cells(lines);
}

bool Table::yields_cells() const {
    if (grid.is_none()) return false;
    return visit_raster(grid, Access::read,
                        [this](auto g) { return tessarik::yields_cells(g, rule_marks()); });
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
    if (drawn_rules)
        drawn_rules = boxes_in_window(*drawn_rules, {bounds->first_col, bounds->first_row,
                                                     bounds->last_col, bounds->last_row});
    add_edges();
}

void Table::deal_sub_binary() {
    // A table with no page has not been read by OCR.
    auto is_ocr = [this] { return !page.is_none() && is_true(page.attr("is_ocr")); };
    if (binary.is_none()) {
        // Without a text mask there is nothing to cut, but the cell search still rewrites
        // the window; a window with cells needs the mask.
        const bool has_cells = visit_raster(grid, Access::write, [this](auto g) {
            return !find_cells_from_grid(g, rule_marks()).empty();
        });
        if (has_cells) throw py::type_error("the table has no text mask (binary is None)");
        return;
    }
    visit_raster(grid, Access::write, [&](auto g) {
        visit_raster(binary, Access::read, [&](auto text) {
            tessarik::deal_sub_binary(g, text, is_ocr, rule_marks());
        });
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
