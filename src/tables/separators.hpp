// Separators drawn from text gaps: rules a table's ruling window lacks but its text implies.
//
// Inside every cell of the current grid, a blank column gap in the text becomes a vertical
// stripe 2 pixels wide over the cell's height. Blank row gaps are voted per row of cells, and
// only when the cells agree (or, failing that, from the cell with the fewest text bands) is a
// horizontal stripe drawn across the whole row. Stripes only ever set pixels to 1.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/raster.hpp"
#include "tables/cell_grid.hpp"
#include "tables/profiles.hpp"

namespace tessarik {

namespace separators_detail {

using Positions = std::vector<std::int64_t>;

// The row's gap lists that take part in the vote: on OCR pages only the cells with the most
// gaps vote, as a smeared text mask merges the lines of some cells.
std::vector<Positions> voters(const std::vector<Positions>& collected, bool ocr);

// The agreed stripe rows of a row of cells (relative to its top), or none when the vote does
// not agree; `fallback` is true when the cells disagree but every voter has at least two gaps.
struct Vote {
    Positions rows;
    bool fallback = false;
};
Vote vote(const std::vector<Positions>& voting);

// The first row of every text band but the first of a cell's text window.
template <class B>
Positions band_tops(const RasterView<B>& text) {
    const auto shadow = row_sums(text);
    return tops_of(get_sections(std::span(shadow), 1));
}

// The part of the text mask inside a cell.
template <class B>
RasterView<B> text_in(const RasterView<B>& binary, const CellRect& c) {
    return binary.window(c.y, c.x, c.b, c.r);
}

template <class G>
void fill_rows(const RasterView<G>& grid, std::int64_t y0, std::int64_t y1, std::int64_t x0,
               std::int64_t x1) {
    grid.fill(y0, x0, y1, x1, G(1));
}

// The columns at a cell's left that its left rule covers: each set in at least three quarters
// of the cell's rows (a broken rule too, not a fill behind part of the row's height), a quarter
// of the cell's width at most. Text the mask smeared over the rule into them is no text of this
// cell's, and no gap parts it from this cell's own.
template <class G>
std::int64_t left_rule_width(const RasterView<G>& grid, const CellRect& c) {
    const auto cols = col_sums(grid.window(c.y, c.x, c.b, c.r));
    const double most = 0.75 * static_cast<double>(c.b - c.y);
    const std::size_t widest = cols.size() / 4;
    std::size_t w = 0;
    while (w < widest && static_cast<double>(cols[w]) >= most) ++w;
    return static_cast<std::int64_t>(w);
}

// Steps 3 to 7 for one cell: draws its vertical stripes, returns its row gaps. A scan's text
// mask is smeared, and the text of the cell before can spill over the cell's left rule.
template <class G, class B>
Positions cell_gaps(const RasterView<G>& grid, const RasterView<B>& binary, const CellRect& c,
                    RuleMarks marks) {
    CellRect inside = c;
    if (marks == RuleMarks::scanned) inside.x += left_rule_width(grid, c);
    auto gaps = find_middles(text_in(binary, inside), 3, 1);
    for (std::int64_t k : gaps.cols) fill_rows(grid, c.y, c.b, inside.x + k, inside.x + k + 2);
    // A gap right under the cell's top rule is the rule's own margin, not a text row.
    if (!gaps.rows.empty() && gaps.rows.front() < 5) gaps.rows.erase(gaps.rows.begin());
    return gaps.rows;
}

// The fallback of a disagreeing row: stripes just above the text bands of the cell with the
// fewest bands (the first of them on a tie). A row of the cell grid is never empty.
template <class B>
Positions fewest_band_tops(const RasterView<B>& binary, const std::vector<CellRect>& row) {
    Positions min_tops = band_tops(text_in(binary, row.front()));
    for (std::size_t k = 1; k < row.size(); ++k) {
        Positions tops = band_tops(text_in(binary, row[k]));
        if (tops.size() < min_tops.size()) min_tops = std::move(tops);
    }
    return min_tops;
}

}  // namespace separators_detail

// Draws the separators of `grid` (whose rules were made as `marks` says) from the text mask
// `binary` (same origin; a different shape is clamped, never read past). `is_ocr` is asked
// once per row of cells and never when the grid has no cells. Also applies the rewrites of
// find_cells_from_grid to `grid`.
template <class G, class B>
void deal_sub_binary(const RasterView<G>& grid, const RasterView<B>& binary,
                     const std::function<bool()>& is_ocr, RuleMarks marks = RuleMarks::drawn) {
    namespace d = separators_detail;
    const CellGrid cells = find_cells_from_grid(grid, marks);
    for (const auto& row : cells) {
        std::vector<d::Positions> collected;
        for (const CellRect& c : row) collected.push_back(d::cell_gaps(grid, binary, c, marks));
        const std::int64_t top = row.back().y, right = row.back().r, left = row.front().x;
        const d::Vote v = d::vote(d::voters(collected, is_ocr()));
        for (std::int64_t k : v.rows) d::fill_rows(grid, top + k, top + k + 2, left, right);
        if (v.fallback)
            for (std::int64_t k : d::fewest_band_tops(binary, row))
                d::fill_rows(grid, top + k - 2, top + k, left, right);
    }
}

}  // namespace tessarik
