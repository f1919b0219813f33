// Page.parse, the page analysis driver: the base elements, then either the OCR road or the
// PDF road's stages in order (the page's text raster, the column split, the borderless tables
// of every column, the column rasters added back, the paragraph re-split and the line-like
// tables replaced), into the page's meta_list.
#include <optional>

#include "core/raster_memory.hpp"
#include "page/analysis.hpp"
#include "page/columns.hpp"
#include "page/document_lock.hpp"
#include "page/page.hpp"
#include "tables/table.hpp"

namespace tessarik {

using namespace py::literals;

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

}  // namespace

py::object parse(py::handle page_obj) {
    Page& page = page_obj.cast<Page&>();
    // The elements of the PDF road, their lines and characters, live until the page is done;
    // the OCR road runs the engine's own code, which is left to the collector as it is. The
    // collector resumes only once the lock is given back: giving it back calls into Python,
    // and a collection there would find all the page's new objects alive and move them into
    // an older generation, where a dropped page waits for the costlier collections.
    std::optional<CollectorPause> pause;
    const DocumentLock held(page.doc);
    pause.emplace();
    // The elements are turned back by the turn the base elements were read in, as
    // get_base_metas records it: none when an override of it gives them otherwise.
    page.analysed_turn = QuarterTurn{};
    page.drawn_rules.reset();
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
            new_result.append(line_like_replacement(page_obj, m.cast<const Table&>(),
                                                    OwnText::handed));
        else
            new_result.append(m);
    }
    // What the elements hold is the page's text shared out; none of them (the pieces of
    // re-split paragraphs, the tables made of elements) reads the raw text under it again.
    for (py::handle m : new_result)
        if (py::isinstance<BaseElement>(m)) m.cast<BaseElement&>().blocks_handed = true;
    // Read as get_base_metas read the page, given in the frame of the page's raw text.
    turn_back(page.analysed_turn.value_or(QuarterTurn{}), new_result);
    page.shown_text.reset();  // what the tables asked of the page's text is known now
    page.meta_list = new_result;
    page_obj.attr("fresh")();
    return py::none();
}

}  // namespace tessarik
