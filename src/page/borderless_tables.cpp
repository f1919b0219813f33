// Page.deal_no_line: the borderless tables of one column. The walk over the column's elements
// is planned by the table-block kernel (table_blocks.hpp); here its closes are carried out:
// separators painted, each block's table made from its raster window, and the elements the
// tables absorbed replaced by them.
#include <algorithm>
#include <set>
#include <string>

#include "core/ndarray.hpp"
#include "page/analysis.hpp"
#include "page/page.hpp"
#include "page/table_blocks.hpp"
#include "tables/table.hpp"

namespace tessarik {

namespace {

// The walk's view of the column's elements and the cells of their text.
struct Column {
    std::vector<WalkElement> walk;
    std::vector<CellBox> text;
};

Column read_column(const py::list& elements) {
    Column c;
    for (py::handle e : elements) {
        WalkElement w;
        w.rect = element_cells(e);
        w.is_line = element_is_line(e);
        if (!w.is_line) {
            append_piece_cells(c.text, e);
            if (py::isinstance<Table>(e)) {
                w.is_table = true;
                w.cols = e.cast<const Table&>().cols;
            }
        }
        c.walk.push_back(w);
    }
    return c;
}

// The block's rectangle with its left and top clamped at 0: a block reaching past the page's
// left or top edge keeps its window on the raster, never wrapping round to the far edge, and
// the table's rectangle starts where its window does.
BlockRect on_raster(BlockRect r) {
    r.x = std::max<std::int64_t>(r.x, 0);
    r.y = std::max<std::int64_t>(r.y, 0);
    return r;
}

// The column's elements not yet absorbed, with their positions in the column: the column list
// itself while nothing is absorbed.
struct Remaining {
    py::list list;
    std::vector<std::int64_t> positions;  // empty: the column itself

    Remaining(const py::list& elements, const std::set<std::int64_t>& absorbed) {
        if (absorbed.empty()) {
            list = elements;
            return;
        }
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (!absorbed.contains(static_cast<std::int64_t>(i))) {
                list.append(elements[i]);
                positions.push_back(static_cast<std::int64_t>(i));
            }
    }

    // The column position of a position in `list`. A position outside it would drop an element
    // no table took, and its text with it.
    std::int64_t position(std::int64_t i) const {
        if (i < 0 || i >= static_cast<std::int64_t>(list.size()))
            throw py::index_error("load_from_metas gave an absorbed position outside the column");
        return positions.empty() ? i : positions[static_cast<std::size_t>(i)];
    }
};

}  // namespace

py::object deal_no_line(py::handle page_obj, py::handle meta_list, py::handle binary) {
    if (!PyList_Check(meta_list.ptr()))
        throw py::type_error(std::string("meta_list must be a list, not ") +
                             Py_TYPE(meta_list.ptr())->tp_name);
    py::list elements = py::reinterpret_borrow<py::list>(meta_list);
    const auto [rows, cols] = raster_shape(page_obj.cast<const Page&>().grid);
    // An empty column has nothing to walk: it stays as it is and nothing is painted.
    if (elements.empty()) return elements;

    const Column column = read_column(elements);
    const ColumnCoverage text(column.text, rows, cols);
    py::object load_from_metas = py::type::of<Table>().attr("load_from_metas");
    std::set<std::int64_t> absorbed;
    py::list new_tables;
    for (const BlockClose& close : plan_table_blocks(column.walk, text, cols)) {
        // The separators go in first, so that the table finds them in its window as rules.
        visit_raster(binary, Access::write, [&](auto view) { paint_separators(view, close); });
        const BlockRect r = on_raster(block_rect(close));
        // Blocks may overlap; an element one block took is not offered to the next, which
        // would hold its text a second time.
        const Remaining offered(elements, absorbed);
        py::tuple made = load_from_metas(page_obj, offered.list,
                                         window_view(binary, r.y, r.b, r.x, r.r), r.x, r.y, r.r,
                                         r.b);
        for (py::handle i : made[1]) absorbed.insert(offered.position(i.cast<std::int64_t>()));
        new_tables.append(made[0]);
    }
    // Highest position first, so that every position still names the element it named.
    for (auto it = absorbed.rbegin(); it != absorbed.rend(); ++it)
        if (PySequence_DelItem(elements.ptr(), static_cast<Py_ssize_t>(*it)) != 0)
            throw py::error_already_set();
    for (py::handle t : new_tables) elements.append(t);
    sort_top_down(elements);
    return elements;
}

}  // namespace tessarik
