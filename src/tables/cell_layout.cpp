#include "tables/cell_layout.hpp"

#include <algorithm>
#include <limits>

namespace tessarik {

std::int64_t text_inset(std::int64_t height) {
    // The nearest integer to height / 5; a whole height never lies halfway.
    if (height < 0) return -text_inset(-height);
    return height / 5 + (height % 5 >= 3 ? 1 : 0);
}

namespace {

bool holds(const CellRect& c, double px, double py) {
    return static_cast<double>(c.x) <= px && px <= static_cast<double>(c.r) &&
           static_cast<double>(c.y) <= py && py <= static_cast<double>(c.b);
}

double axis_distance(double p, std::int64_t lo, std::int64_t hi) {
    if (p < static_cast<double>(lo)) return static_cast<double>(lo) - p;
    if (p > static_cast<double>(hi)) return p - static_cast<double>(hi);
    return 0.0;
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

}  // namespace

std::optional<CellIndex> cell_holding(const CellGrid& grid, double px, double py) {
    for (std::size_t i = 0; i < grid.size(); ++i)
        for (std::size_t j = 0; j < grid[i].size(); ++j)
            if (holds(grid[i][j], px, py)) return CellIndex{i, j};
    return std::nullopt;
}

std::vector<CellIndex> char_cells(const CellGrid& grid, CellIndex home,
                                  const std::vector<std::pair<double, double>>& centres) {
    const CellRect& own = grid[home.row][home.col];
    std::vector<CellIndex> out;
    out.reserve(centres.size());
    for (const auto& [px, py] : centres)
        out.push_back(holds(own, px, py) ? home : cell_holding(grid, px, py).value_or(home));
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

PrunedGrid prune_cells(const CellGrid& grid, const std::vector<std::vector<bool>>& filled) {
    PrunedGrid out;
    const std::size_t width = grid.empty() ? 0 : grid.front().size();
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (std::find(filled[i].begin(), filled[i].end(), true) != filled[i].end())
            out.rows.push_back(i);
    for (std::size_t j = 0; j < width; ++j)
        if (std::any_of(out.rows.begin(), out.rows.end(), [&](std::size_t i) { return filled[i][j]; }))
            out.cols.push_back(j);

    for (std::size_t i : out.rows) {
        auto& row = out.spans.emplace_back();
        for (std::size_t j : out.cols) {
            const CellRect& c = grid[i][j];
            row.emplace_back(kept_in(out.rows, i, c.row_span), kept_in(out.cols, j, c.col_span));
        }
    }

    // Covered cells, walked in reading order on the pruned positions.
    for (std::size_t p = 0; p < out.rows.size(); ++p)
        for (std::size_t q = 0; q < out.cols.size(); ++q) {
            const auto [rs, cs] = out.spans[p][q];
            if (rs == 0 || cs == 0 || (rs == 1 && cs == 1)) continue;
            const std::size_t p_end = std::min(out.rows.size(), p + static_cast<std::size_t>(rs));
            const std::size_t q_end = std::min(out.cols.size(), q + static_cast<std::size_t>(cs));
            for (std::size_t a = p; a < p_end; ++a)
                for (std::size_t b = q; b < q_end; ++b) {
                    if ((a == p && b == q) || filled[out.rows[a]][out.cols[b]]) continue;
                    out.spans[a][b] = {0, 0};
                }
        }
    return out;
}

}  // namespace tessarik
