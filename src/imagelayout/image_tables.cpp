// The tables, text lines and paragraphs of one column strip: the ruled tables of its
// ruling-line mask (find_tables) and the borderless layout of its text blocks
// (layout_no_line). The kernels decide; this file makes the elements and their windows.
#include <memory>
#include <string>

#include "core/ndarray.hpp"
#include "elements/elements.hpp"
#include "imagelayout/borderless.hpp"
#include "imagelayout/image_layout.hpp"
#include "imagelayout/layout_elements.hpp"
#include "imagelayout/mat_bridge.hpp"
#include "imagelayout/ruled_tables.hpp"
#include "tables/table.hpp"

namespace tessarik {

namespace {

std::string shape_text(py::handle array) { return py::repr(array.attr("shape")).cast<std::string>(); }

// grid and block_binary, checked to be set and of one shape.
void require_strip_masks(const ImageLayout& lay, py::handle text, const char* text_name) {
    if (lay.grid.is_none() || text.is_none())
        throw py::value_error(std::string("the ruling-line mask (grid) and ") + text_name +
                              " must be set: call recognize_table first");
    if (!py_eq(lay.grid.attr("shape"), text.attr("shape")))
        throw py::value_error(std::string("grid has shape ") + shape_text(lay.grid) + " but " +
                              text_name + " has shape " + shape_text(text));
}

// A table of the image, which will hold OCR lines.
py::object new_table(py::handle page, std::int64_t x, std::int64_t y, std::int64_t r,
                     std::int64_t b) {
    auto t = std::make_unique<Table>(page, py::list(), py::make_tuple(x, y, r, b));
    t->scanned = true;
    return py::cast(std::move(t));
}

// The previous table grown over the line-like table below it: the separators of the merge
// drawn, the union's windows taken, the border drawn and the layout made again.
void merge_into(py::handle previous, const MergePlan& plan, py::handle grid,
                const std::optional<std::vector<CellBox>>& drawn, py::handle block_binary) {
    Table& p = previous.cast<Table&>();
    const std::int64_t prev_bottom = pixel_rect(p).b;
    visit_raster(grid, Access::write, [&](auto g) { draw_merge_rules(g, plan, prev_bottom); });
    const TableRect& u = plan.united;
    p.grid = mask_window(grid, u);
    p.drawn_rules = drawn_window(drawn, u);
    p.binary = mask_window(block_binary, u);
    p.x = Num::integer(u.x);
    p.y = Num::integer(u.y);
    p.r = Num::integer(u.r);
    p.b = Num::integer(u.b);
    p.add_edges();
    p.layout(previous, p.layout_orphans);
}

}  // namespace

py::list ImageLayout::find_tables() {
    require_strip_masks(*this, block_binary, "block_binary");
    // Held for the whole call, whatever a table's layout does to the fields.
    const py::object grid_mask = grid, text_mask = block_binary;
    const std::optional<std::vector<CellBox>> drawn = drawn_rules;
    const RuleRuns runs =
        visit_raster(grid_mask, Access::read, [](auto g) { return rule_runs(g); });

    py::list draw_boxs;
    py::object last_t;
    for (const RuleRun& row : runs.rows) {
        if (!long_rule(row, cols)) continue;
        for (const RuleRun& col : runs.cols) {
            const TableRect rect = table_rect(row, col);
            // Judged on the mask as earlier tables have drawn into it.
            const bool has_rule = visit_raster(grid_mask, Access::read, [&](auto g) {
                return window_of(g, rect).any_set();
            });
            if (!has_rule) continue;
            py::object t = new_table(page, rect.x, rect.y, rect.r, rect.b);
            Table& table = t.cast<Table&>();
            table.grid = mask_window(grid_mask, rect);
            table.drawn_rules = drawn_window(drawn, rect);
            table.binary = mask_window(text_mask, rect);
            if (last_t && table.is_line()) {
                const TableRect previous = pixel_rect(last_t.cast<const Table&>());
                const MergePlan plan = visit_raster(text_mask, Access::read, [&](auto text) {
                    return plan_merge(text, previous, rect);
                });
                if (plan.verdict == MergeVerdict::merge) {
                    merge_into(last_t, plan, grid_mask, drawn, text_mask);
                    continue;
                }
                if (plan.verdict == MergeVerdict::separate) {
                    // Kept as found: no border, no layout.
                    draw_boxs.append(t);
                    last_t = t;
                    continue;
                }
            }
            table.add_edges();
            table.layout(t, table.layout_orphans);
            draw_boxs.append(t);
            last_t = t;
        }
    }
    return draw_boxs;
}

ImageLayout::Borderless ImageLayout::layout_no_line(py::handle block_binary_in) {
    const ArrayMat text = mask_mat(block_binary_in, "block_binary");
    require_strip_masks(*this, block_binary_in, "the text-block mask");
    const int h = text.mat().rows, w = text.mat().cols;
    if (h != rows || w != cols)
        throw py::value_error("the text-block mask has shape " + shape_text(block_binary_in) +
                              " but the image is " + std::to_string(rows) + " x " +
                              std::to_string(cols));
    // The borderless tables keep windows onto the working mask: it is kept as the page's
    // text raster is, its marks copied into zeroed memory (kept_mask).
    cv::Mat working;
    smear_text_rows(text.mat(), working);
    Borderless out{py::list(), kept_mask(working)};
    const BorderlessLayout layout = lay_out_bands(RasterView<const std::uint8_t>(
        working.data, h, w, static_cast<std::ptrdiff_t>(working.step1()), 1));

    const py::object grid_mask = grid;
    visit_raster(grid_mask, Access::write, [&](auto g) { paint_strokes(g, layout.strokes); });
    for (const BorderlessUnit& unit : layout.units) {
        if (const auto* band = std::get_if<BandTable>(&unit)) {
            py::object t = new_table(page, 0, band->top, w, band->bottom);
            Table& table = t.cast<Table&>();
            const TableRect rows_of_block{0, band->top, w - 1, band->bottom};
            table.binary = mask_window(out.working, rows_of_block);
            table.grid = mask_window(grid_mask, rows_of_block);
            table.drawn_rules = drawn_window(drawn_rules, rows_of_block);
            out.elements.append(t);
            continue;
        }
        const auto& paragraph = std::get<BandParagraph>(unit);
        py::list lines;
        for (const BandRect& l : paragraph.lines)
            lines.append(py::cast(
                std::make_unique<TextLine>(py::list(), py::make_tuple(l.x, l.y, l.r, l.b))));
        const BandRect& p = paragraph.rect;
        out.elements.append(
            py::cast(std::make_unique<Paragraph>(page, lines, py::make_tuple(p.x, p.y, p.r, p.b))));
    }
    return out;
}

}  // namespace tessarik
