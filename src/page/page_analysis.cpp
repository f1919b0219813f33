// The PDF road after the base elements: the page's text raster, the column split, the
// borderless tables of every column, the paragraph re-split and the ruling lines.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>

#include "bridges/pymupdf.hpp"
#include "core/ndarray.hpp"
#include "core/raster_memory.hpp"
#include "page/analysis.hpp"
#include "page/columns.hpp"
#include "page/document_lock.hpp"
#include "page/page.hpp"
#include "page/table_blocks.hpp"
#include "tables/table.hpp"

namespace tessarik {

using namespace py::literals;

// ---------------------------------------------------------------------------------------------
// Borderless tables of a column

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

// The part of `raster` a block's table looks into: rows [y, b) and columns [x, r), a view.
py::object block_window(py::handle raster, const BlockRect& r) {
    return raster[py::make_tuple(py::slice(r.y, std::max(r.b, r.y), 1),
                                 py::slice(r.x, std::max(r.r, r.x), 1))];
}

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
        py::tuple made =
            load_from_metas(page_obj, elements, block_window(binary, r), r.x, r.y, r.r, r.b);
        for (py::handle i : made[1]) absorbed.insert(i.cast<std::int64_t>());
        new_tables.append(made[0]);
    }
    // Highest position first, so that every position still names the element it named.
    for (auto it = absorbed.rbegin(); it != absorbed.rend(); ++it)
        if (PySequence_DelItem(elements.ptr(), static_cast<Py_ssize_t>(*it)) != 0)
            throw py::error_already_set();
    for (py::handle t : new_tables) elements.append(t);
    sort_by_position(elements);
    return elements;
}

// ---------------------------------------------------------------------------------------------
// The driver

namespace {

// page += column, cell by cell, in place.
void add_raster(py::handle page, py::handle column) {
    const auto page_view = int64_raster(page);
    const auto column_view = int64_raster(column);
    if (page_view && column_view && page_view->rows() == column_view->rows() &&
        page_view->cols() == column_view->cols()) {
        add_raster(*page_view, *column_view, rows_in_use(*column_view));
        return;
    }
    // Rasters of other kinds or shapes (from a caller's own column split) are added, cast or
    // broadcast by the array library.
    py::module_::import("numpy").attr("add")(page, column, "out"_a = page);
}

// The cells of the page's text raster: the text pieces of the elements that are not lines.
std::vector<CellBox> text_cells(py::handle base) {
    std::vector<CellBox> cells;
    for (py::handle e : base)
        if (!element_is_line(e)) append_piece_cells(cells, e);
    return cells;
}

// A line closes a piece of its paragraph when it stops more than 20 points short of the
// paragraph's right edge, or when its text ends with an ideographic full stop and a blank.
bool closes_piece(py::handle line, double short_of) {
    const double right = py::isinstance<Box>(line) ? std::ceil(Rect::of(line).r.value())
                                                    : as_double(line.attr("rect")[py::int_(2)]);
    if (right < short_of) return true;
    if (const auto ends = own_text_ends_with(line, U"\u3002 ", py::type::of<TextLine>()))
        return *ends;
    py::object text = line.attr("text");
    const Py_ssize_t ends = PyUnicode_Tailmatch(text.ptr(), py::str("\u3002 ").ptr(), 0,
                                                PY_SSIZE_T_MAX, 1);
    if (ends < 0) throw py::error_already_set();
    return ends == 1;
}

// The pieces of a paragraph, each a paragraph or title of its own with the paragraph's
// rectangle.
void split_paragraph(py::handle page, py::handle paragraph, py::list& out) {
    const Box& p = paragraph.cast<const Box&>();
    const double short_of = (p.r - Num::integer(20)).value();
    py::object load_paragraph = py::type::of<Paragraph>().attr("load_paragraph");
    const py::tuple rect = edges_tuple(p.rect_edges());
    py::list new_lines;
    auto close = [&] {
        out.append(load_paragraph(page, new_lines, *rect));
        new_lines = py::list();
    };
    for (py::handle line : element_lines(paragraph)) {
        new_lines.append(line);
        if (closes_piece(line, short_of)) close();
    }
    if (!new_lines.empty()) close();
}

// What stands on the page for a rule-like table: a ruling line, or, when the table was handed
// text of its own (raw blocks placed into it, boxes no cell took), a paragraph of that text,
// so that no text vanishes. Text it only read from under its rectangle belongs to the
// elements that hold it.
py::object rule_like_replacement(py::handle page, py::handle table) {
    const Table& t = table.cast<const Table&>();
    py::list own_lines;
    if (t.text_handed)
        for (py::handle line : t.lines) own_lines.append(line);
    py::list boxes;
    if (!t.boxs.is_none())
        for (py::handle box : t.boxs)
            if (is_true(box.attr("chars"))) boxes.append(box);
    if (!boxes.empty()) own_lines.append(py::cast(std::make_unique<TextLine>(boxes, py::tuple())));
    py::tuple rect = edges_tuple(t.rect_edges());
    if (!chars_of(own_lines).empty())
        return py::cast(std::make_unique<Paragraph>(page, own_lines, rect));
    return py::cast(std::make_unique<Line>(page, rect));
}

}  // namespace

py::object parse(py::handle page_obj) {
    Page& page = page_obj.cast<Page&>();
    const DocumentLock held(page.doc);
    // The elements of the PDF road, their lines and characters, live until the page is done;
    // the OCR road runs the engine's own code, which is left to the collector as it is.
    std::optional<CollectorPause> pause(std::in_place);
    py::object base = page_obj.attr("get_base_metas")();
    if (is_true(page.is_ocr)) {
        pause.reset();
        page_obj.attr("parse_ocr")();
        return py::reinterpret_borrow<py::object>(page_obj);
    }
    const auto [rows, cols] = raster_shape(page.grid);
    page.defer_binary(rows, cols, text_cells(base));

    py::list columns = page_obj.attr("_split_columns")(base);
    py::list result;
    for (py::handle pair : columns)
        for (py::handle e : page_obj.attr("deal_no_line")(pair[py::int_(0)], pair[py::int_(1)]))
            result.append(e);
    // The column rasters but the last (the page raster itself) go back into the page raster.
    for (std::size_t i = 0; i + 1 < columns.size(); ++i)
        add_raster(page.grid, columns[i][py::int_(1)]);

    py::list new_result;
    for (py::handle m : result) {
        if (py::isinstance<Paragraph>(m))
            split_paragraph(page_obj, m, new_result);
        else if (py::isinstance<Table>(m) && element_is_line(m))
            new_result.append(rule_like_replacement(page_obj, m));
        else
            new_result.append(m);
    }
    page.meta_list = new_result;
    page_obj.attr("fresh")();
    return py::none();
}

}  // namespace tessarik
