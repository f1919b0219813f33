#include "tables/cell_layout.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace tessarik {

std::int64_t text_inset(std::int64_t height) {
    // The nearest integer to height / 5; a whole height never lies halfway.
    if (height < 0) return -text_inset(-height);
    return height / 5 + (height % 5 >= 3 ? 1 : 0);
}

namespace {

double axis_distance(double p, std::int64_t lo, std::int64_t hi) {
    if (p < static_cast<double>(lo)) return static_cast<double>(lo) - p;
    if (p > static_cast<double>(hi)) return p - static_cast<double>(hi);
    return 0.0;
}

// Whether two cells share an inner point: merged areas of the grid overlap, as the cell finder
// gives every slot a cell of its own.
bool overlap(const CellRect& a, const CellRect& b) {
    return a.x < b.r && b.x < a.r && a.y < b.b && b.y < a.b;
}

// Squared distance from the point to the cell's rectangle.
double distance2(const CellRect& c, double px, double py) {
    const double dx = axis_distance(px, c.x, c.r), dy = axis_distance(py, c.y, c.b);
    return dx * dx + dy * dy;
}

// How many of the kept positions lie in [first, first + span).
std::int64_t kept_in(const std::vector<std::size_t>& kept, std::size_t first, std::int64_t span) {
    const auto last = first + static_cast<std::size_t>(std::max<std::int64_t>(span, 1));
    return static_cast<std::int64_t>(
        std::count_if(kept.begin(), kept.end(), [&](std::size_t k) { return k >= first && k < last; }));
}

// The part of a cell's merged area it keeps, as (rows, columns) from its own place: the
// largest rectangle of places that holds none taken by another cell (`taken(a, b)` at a rows
// and b columns from the cell), of equally large ones the widest.
template <class Taken>
std::pair<std::size_t, std::size_t> free_area(const CellRect& c, Taken taken) {
    std::pair<std::size_t, std::size_t> best{1, 1};
    auto width = static_cast<std::size_t>(c.col_span);
    for (std::size_t h = 1; h <= static_cast<std::size_t>(c.row_span); ++h) {
        for (std::size_t b = h == 1 ? 1 : 0; b < width; ++b)
            if (taken(h - 1, b)) {
                width = b;
                break;
            }
        if (width == 0) break;
        if (h * width > best.first * best.second) best = {h, width};
    }
    return best;
}

}  // namespace

bool cell_holds(const CellRect& c, double px, double py) {
    return static_cast<double>(c.x) <= px && px <= static_cast<double>(c.r) &&
           static_cast<double>(c.y) <= py && py <= static_cast<double>(c.b);
}

std::optional<CellIndex> cell_holding(const CellGrid& grid, double px, double py) {
    for (std::size_t i = 0; i < grid.size(); ++i)
        for (std::size_t j = 0; j < grid[i].size(); ++j)
            if (cell_holds(grid[i][j], px, py)) return CellIndex{i, j};
    return std::nullopt;
}

std::vector<CellIndex> cells_of_pieces(const CellGrid& grid, CellIndex home,
                                       const std::vector<std::pair<double, double>>& centres) {
    const CellRect& own = grid[home.row][home.col];
    std::vector<CellIndex> out;
    out.reserve(centres.size());
    for (const auto& [px, py] : centres) {
        if (cell_holds(own, px, py)) {
            out.push_back(home);
            continue;
        }
        // A cell whose area shares places with the box's own lies across no rule from it
        // (two merged areas crossing): the piece stays with its box.
        const auto at = cell_holding(grid, px, py);
        out.push_back(at && !overlap(grid[at->row][at->col], own) ? *at : home);
    }
    return out;
}

std::optional<CellIndex> nearest_cell(const CellGrid& grid, double px, double py) {
    std::optional<CellIndex> best;
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < grid.size(); ++i)
        for (std::size_t j = 0; j < grid[i].size(); ++j) {
            const double d = distance2(grid[i][j], px, py);
            // NaN compares false, so a point with a NaN coordinate still gets the first cell.
            if (!best || d < best_d) {
                best = CellIndex{i, j};
                best_d = d;
            }
        }
    return best;
}

namespace {

// The kept cells of the grid's rows `rows` and columns `cols` (PrunedGrid).
PrunedGrid kept_cells(const CellGrid& grid, const std::vector<std::vector<bool>>& filled,
                      std::vector<std::size_t> rows, std::vector<std::size_t> cols) {
    PrunedGrid out{std::move(rows), std::move(cols), {}};
    for (std::size_t i : out.rows) {
        auto& row = out.cells.emplace_back();
        for (std::size_t j : out.cols) {
            CellRect c = grid[i][j];
            c.row_span = kept_in(out.rows, i, c.row_span);
            c.col_span = kept_in(out.cols, j, c.col_span);
            row.push_back(c);
        }
    }

    // Covered cells, walked in reading order on the kept places. The walk of the cell finder
    // gives every slot a cell of its own, and two merged areas may cross (the walk from one
    // cell goes down into a second whose own walk goes right past the first's area), so a
    // cell's area is cut back to leave out the places another cell holds: one with text of
    // its own, or one an earlier cell covers.
    const std::size_t nr = out.rows.size(), nc = out.cols.size();
    std::vector<std::vector<bool>> held(nr, std::vector<bool>(nc, false));
    for (std::size_t p = 0; p < nr; ++p)
        for (std::size_t q = 0; q < nc; ++q) {
            if (held[p][q]) continue;  // covered
            CellRect& c = out.cells[p][q];
            const auto [h, w] = free_area(c, [&](std::size_t a, std::size_t b) {
                return held[p + a][q + b] || filled[out.rows[p + a]][out.cols[q + b]];
            });
            // A cut-back cell ends where the first place it gives up begins.
            if (h < static_cast<std::size_t>(c.row_span))
                c.b = grid[out.rows[p + h]][out.cols[q]].y;
            if (w < static_cast<std::size_t>(c.col_span))
                c.r = grid[out.rows[p]][out.cols[q + w]].x;
            c.row_span = static_cast<std::int64_t>(h);
            c.col_span = static_cast<std::int64_t>(w);
            for (std::size_t a = p; a < p + h; ++a)
                for (std::size_t b = q; b < q + w; ++b) {
                    held[a][b] = true;
                    if (a != p || b != q) out.cells[a][b].row_span = out.cells[a][b].col_span = 0;
                }
        }
    return out;
}

std::vector<std::size_t> every_index(std::size_t n) {
    std::vector<std::size_t> out(n);
    std::iota(out.begin(), out.end(), std::size_t{0});
    return out;
}

}  // namespace

PrunedGrid prune_cells(const CellGrid& grid, const std::vector<std::vector<bool>>& filled) {
    std::vector<std::size_t> rows, cols;
    const std::size_t width = grid.empty() ? 0 : grid.front().size();
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (std::find(filled[i].begin(), filled[i].end(), true) != filled[i].end())
            rows.push_back(i);
    for (std::size_t j = 0; j < width; ++j)
        if (std::any_of(rows.begin(), rows.end(), [&](std::size_t i) { return filled[i][j]; }))
            cols.push_back(j);
    return kept_cells(grid, filled, std::move(rows), std::move(cols));
}

PrunedGrid cut_back_cells(const CellGrid& grid, const std::vector<std::vector<bool>>& filled) {
    return kept_cells(grid, filled, every_index(grid.size()),
                      every_index(grid.empty() ? 0 : grid.front().size()));
}

std::optional<CellIndex> kept_cell_holding(const PrunedGrid& pruned, double px, double py) {
    for (std::size_t p = 0; p < pruned.cells.size(); ++p)
        for (std::size_t q = 0; q < pruned.cells[p].size(); ++q) {
            const CellRect& c = pruned.cells[p][q];
            if (c.row_span > 0 && c.col_span > 0 && cell_holds(c, px, py)) return CellIndex{p, q};
        }
    return std::nullopt;
}

}  // namespace tessarik
