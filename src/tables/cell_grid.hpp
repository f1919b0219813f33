// The cell grid of a table's ruling window: rows of cells with their row and column spans.
//
// Three stages: the row and column profiles give the first row (column) of every rule above a
// noise floor; a doubled or thick vertical rule is rewritten in the window into one 2-pixel
// rule at its middle (this write lands in the raster the window views); then from every slot
// of the boundary grid a walk grows a cell right while its right side is open over all the
// rows it spans and down while its lower side is open over all its columns, and the slot where
// it stops fixes the cell's far corner.
//
// The walk never steps past the last boundary: a window whose right or bottom border is open
// still gives a rectangular grid, with the cells that reach the open side stopping there.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/raster.hpp"
#include "tables/profiles.hpp"

namespace tessarik {

// One cell in window coordinates: x, y at the boundaries where its slot begins, r, b at the
// boundaries where its merged area ends.
struct CellRect {
    std::int64_t x = 0, y = 0, r = 0, b = 0;
    std::int64_t row_span = 1, col_span = 1;
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

// Empty, or rows of equal length: one cell per slot, row-major, covered slots included.
using CellGrid = std::vector<std::vector<CellRect>>;

// How a window's rules were made: drawn (a PDF's drawings and the separators the analysis
// draws: straight, a pixel or two thick) or scanned (a page image's: several pixels thick,
// broken here and there, a little off the horizontal or vertical).
enum class RuleMarks { drawn, scanned };

// Row boundaries: the rising edges (with 0 in front) grouped where neighbours lie more than
// 5 apart, first of each group.
std::vector<std::int64_t> row_boundaries(const std::vector<std::int64_t>& edges);

// Groups of column rising edges (with 0 in front), cut where neighbours lie more than 10 apart.
std::vector<std::vector<std::int64_t>> column_groups(const std::vector<std::int64_t>& edges);

// The boundary a doubled or thick column group stands for, in a window `width` columns wide.
std::int64_t group_middle(const std::vector<std::int64_t>& group, std::int64_t width);

namespace cell_grid_detail {

// Equality under which every NaN is one value, so grouping equal values always advances.
template <class V>
bool same_value(V a, V b) {
    if constexpr (std::is_floating_point_v<V>)
        if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b;
}

// The most frequent value, the smallest of them on a tie.
template <class V>
V mode(std::vector<V> values) {
    // NaN sorts last, so a float window holding NaN still has a strict weak order.
    std::sort(values.begin(), values.end(), [](V a, V b) {
        if constexpr (std::is_floating_point_v<V>)
            if (std::isnan(b)) return !std::isnan(a);
        return a < b;
    });
    V best = values.front();
    std::size_t best_count = 0;
    for (std::size_t i = 0; i < values.size();) {
        std::size_t j = i;
        while (j < values.size() && same_value(values[j], values[i])) ++j;
        if (j - i > best_count) {
            best = values[i];
            best_count = j - i;
        }
        i = j;
    }
    return best;
}

// v <= mode + 5, without overflowing at the top of the value range.
template <class V>
bool at_or_below_noise(V v, V mode_value) {
    if constexpr (std::is_floating_point_v<V>)
        return v <= mode_value + 5;
    else
        return mode_value > std::numeric_limits<V>::max() - 5 || v <= mode_value + 5;
}

// The level of the rows (columns) that no rule runs along: the most frequent value among
// those less than half the fullest. Positions at least half full are rules however many there
// are: thick rules in a dense scanned table take more rows than any one level of the rows
// between them, whose separators vary from row to row, and must not become the floor.
template <class V>
V noise_floor(const std::vector<V>& shadow) {
    const double fullest = static_cast<double>(*std::max_element(shadow.begin(), shadow.end()));
    std::vector<V> between;
    for (V v : shadow)
        if (2 * static_cast<double>(v) < fullest) between.push_back(v);
    return mode(between.empty() ? shadow : between);
}

// The profile with its noise floor taken off: 0 wherever no rule runs along the row (column).
// The floor of drawn rules is the most frequent level; a scan's is noise_floor's.
template <class V>
std::vector<V> floored(std::vector<V> shadow, RuleMarks marks) {
    if (shadow.empty()) return shadow;
    const V floor_level = marks == RuleMarks::scanned ? noise_floor(shadow) : mode(shadow);
    for (V& v : shadow)
        if (at_or_below_noise(v, floor_level)) v = V{0};
    return shadow;
}

// Where the floored profile rises by more than peak / 5. A drawn rule rises in one step: each
// position p >= 1 whose rise over p - 1 is that large. A scan's rule, a little off the
// horizontal (vertical), rises over several rows (columns), none of them enough on its own:
// the first position of each run of rises (each value above the one before) that climbs that
// much in all.
template <class V>
std::vector<std::int64_t> rising_edges(const std::vector<V>& shadow, RuleMarks marks) {
    std::vector<std::int64_t> edges;
    if (shadow.empty()) return edges;
    const V peak = *std::max_element(shadow.begin(), shadow.end());
    const double step = static_cast<double>(peak) / 5;
    auto climb = [](V from, V to) {
        if constexpr (std::is_floating_point_v<V>)
            return to - from;
        else  // exact in unsigned arithmetic, as to > from
            return static_cast<double>(static_cast<std::uint64_t>(to) -
                                       static_cast<std::uint64_t>(from));
    };
    for (std::size_t p = 1; p < shadow.size();) {
        if (!(shadow[p - 1] < shadow[p])) {
            ++p;
            continue;
        }
        std::size_t top = p;
        while (marks == RuleMarks::scanned && top + 1 < shadow.size() &&
               shadow[top] < shadow[top + 1])
            ++top;
        if (climb(shadow[p - 1], shadow[top]) > step) edges.push_back(static_cast<std::int64_t>(p));
        p = top + 1;
    }
    return edges;
}

// The first position past the rule that the floored profile shows beginning at `at`.
template <class V>
std::int64_t rule_end(const std::vector<V>& shadow, std::int64_t at) {
    auto p = static_cast<std::size_t>(std::max<std::int64_t>(at, 0)) + 1;
    while (p < shadow.size() && shadow[p] != V{0}) ++p;
    return static_cast<std::int64_t>(p);
}

// Over how many positions the profile keeps rising from `at`: 1 for a rule drawn straight,
// several for a scan's rule off the vertical, whose columns each hold a part of it.
template <class V>
std::int64_t climb_length(const std::vector<V>& shadow, std::int64_t at) {
    auto p = static_cast<std::size_t>(std::max<std::int64_t>(at, 0));
    const std::size_t first = p;
    while (p + 1 < shadow.size() && shadow[p] < shadow[p + 1]) ++p;
    return static_cast<std::int64_t>(p - first + 1);
}

// Rewrites the band of a doubled or thick vertical rule: rows holding at least a third of the
// densest row's rule pixels become rule across the band (the crossings of horizontal rules),
// the others background; then a 2-pixel rule stands at the middle wherever the band held ink.
template <class T>
void thin_double_rule(const RasterView<T>& grid, std::int64_t start, std::int64_t end,
                      std::int64_t middle) {
    const auto band = grid.window(0, start, grid.rows(), end + 3);
    const auto band_sums = row_sums(band);  // taken before anything in the band changes
    const auto band_peak = *std::max_element(band_sums.begin(), band_sums.end());
    const double third = static_cast<double>(band_peak) / 3;
    using V = ProfileValue<T>;
    for (std::ptrdiff_t y = 0; y < grid.rows(); ++y) {
        const V sum = band_sums[static_cast<std::size_t>(y)];
        grid.fill(y, start, y + 1, end + 3, static_cast<double>(sum) >= third ? T(1) : T(0));
        grid.fill(y, middle - 1, y + 1, middle + 1, V{0} < sum ? T(1) : T(0));
    }
}

// A column rule whose band the profile climbs over this many columns and more is off the
// vertical (a scan's): it is rewritten as a doubled rule is, into one rule at the band's
// middle, as its band may be wider than a probe reaches.
inline constexpr std::int64_t kSlantClimb = 3;

// The boundaries of the slots, each with the first row (column) past the rule that begins at
// it: on a scan, rules are several pixels thick and a little off the horizontal (vertical).
struct Boundaries {
    std::vector<std::int64_t> rows, cols;
    std::vector<std::int64_t> row_rule_ends, col_rule_ends;
};

// The floored profiles of the window's rule pixels along its rows and its columns, and their
// rising edges, each list with 0 in front.
template <class V>
struct RuleEdges {
    std::vector<V> row_profile, col_profile;
    std::vector<std::int64_t> rows, cols;
};

template <class T>
RuleEdges<ProfileValue<T>> rule_edges(const RasterView<T>& grid, RuleMarks marks) {
    const auto sums = row_and_col_sums(grid);
    RuleEdges<ProfileValue<T>> out{floored(sums.rows, marks), floored(sums.cols, marks), {}, {}};
    out.rows = rising_edges(out.row_profile, marks);
    out.cols = rising_edges(out.col_profile, marks);
    out.rows.insert(out.rows.begin(), 0);
    out.cols.insert(out.cols.begin(), 0);
    return out;
}

template <class T>
Boundaries boundaries(const RasterView<T>& grid, RuleMarks marks) {
    Boundaries out;
    const auto edges = rule_edges(grid, marks);  // before any rule of the grid is rewritten
    out.rows = row_boundaries(edges.rows);
    for (std::int64_t row : out.rows) out.row_rule_ends.push_back(rule_end(edges.row_profile, row));
    for (const auto& group : column_groups(edges.cols)) {
        const std::int64_t start = group.front(), end = rule_end(edges.col_profile, group.back());
        const bool slanted = marks == RuleMarks::scanned && start > 0 &&
                             end < grid.cols() - 3 &&
                             climb_length(edges.col_profile, start) >= kSlantClimb;
        if (group.size() == 1 && !slanted) {
            out.cols.push_back(start);
            out.col_rule_ends.push_back(end);
            continue;
        }
        // A doubled rule's band reaches 3 pixels past its last edge; a slanted one's is measured.
        const std::int64_t last = group.size() == 1 ? end - 3 : group.back();
        const std::int64_t middle =
            group.size() == 1 ? (start + end - 1) / 2 : group_middle(group, grid.cols());
        thin_double_rule(grid, start, last, middle);
        out.cols.push_back(middle);
        out.col_rule_ends.push_back(std::max(middle + 1, last + 3));
    }
    return out;
}

// Which sides of the slots have no rule, with running counts of the ruled ones so that a side
// of a cell is checked along all its slots at once.
class SlotSides {
public:
    // `right_open` and `lower_open` hold one flag per slot, row-major.
    SlotSides(std::size_t rows, std::size_t cols, const std::vector<bool>& right_open,
              const std::vector<bool>& lower_open);
    std::size_t rows() const { return rows_; }
    std::size_t cols() const { return cols_; }
    // No rule on the right of slots (i..m, n).
    bool right_open(std::size_t i, std::size_t m, std::size_t n) const;
    // No rule below slots (m, j..n).
    bool lower_open(std::size_t m, std::size_t j, std::size_t n) const;
    // The window's edges count as ruled.
    bool top_ruled(std::size_t m, std::size_t n) const {
        return m == 0 || !lower_open(m - 1, n, n);
    }
    bool left_ruled(std::size_t m, std::size_t n) const {
        return n == 0 || !right_open(m, m, n - 1);
    }

private:
    std::size_t rows_, cols_;
    // ruled_right_[n * (rows + 1) + m]: how many of slots (0..m-1, n) have a rule on the right;
    // ruled_lower_[m * (cols + 1) + n]: how many of slots (m, 0..n-1) have one below.
    std::vector<std::size_t> ruled_right_, ruled_lower_;
};

// Where a slot's probes begin: past the rule along its top and the rule along its left, at
// least 5 pixels in. Drawn rules are thin: the probes begin 5 pixels in. A scan's rule may be
// thicker: within the band of the rule that begins at the slot's top (left) boundary, the rows
// set across nine tenths of the slot's width (the columns set in three quarters of its rows)
// are that rule where it runs along this slot, however thick, however far off the horizontal
// (vertical) it runs there and broken here and there; the probe begins past the last of them.
// A bar that fills only part of a row is no rule.
template <class T>
std::pair<std::int64_t, std::int64_t> probe_starts(const RasterView<T>& grid,
                                                   const Boundaries& bd, std::size_t m,
                                                   std::size_t n, std::int64_t probe,
                                                   RuleMarks marks) {
    const std::int64_t top = bd.rows[m], bottom = bd.rows[m + 1];
    const std::int64_t left = bd.cols[n], right = bd.cols[n + 1];
    std::int64_t y = top + probe;
    if (marks == RuleMarks::scanned) {
        const double across = 0.9 * static_cast<double>(right - left);
        for (std::int64_t r = top; r < std::min(bd.row_rule_ends[m], bottom); ++r)
            if (static_cast<double>(grid.window(r, left, r + 1, right).count_set()) >= across)
                y = std::max(y, r + 1);
    }
    y = std::min(y, bottom - 1);
    std::int64_t x = left + probe;
    if (marks == RuleMarks::scanned) {
        const double most = 0.75 * static_cast<double>(bottom - y);
        for (std::int64_t c = left; c < std::min(bd.col_rule_ends[n], right); ++c)
            if (static_cast<double>(grid.window(y, c, bottom, c + 1).count_set()) >= most)
                x = std::max(x, c + 1);
    }
    return {y, std::min(x, right - 1)};
}

// Probes every slot's right (lower) side with a strip where the rule at its right (lower)
// boundary begins, 5 pixels wide (or, for a scan's rules, as wide as that rule's band), less
// the rows (columns) of the rule along its top (left), which crosses it (probe_starts). The
// right side is probed from 5 columns before its boundary as well: separators painted cell by
// cell at each row's own text gap stand a few columns either side of one another, and a row
// whose separator is too short to count as a rule of its own is still closed by it.
template <class T>
SlotSides slot_sides(const RasterView<T>& grid, const Boundaries& bd, RuleMarks marks) {
    constexpr std::int64_t probe = 5;
    const bool scanned = marks == RuleMarks::scanned;
    const std::size_t rows = bd.rows.size() - 1, cols = bd.cols.size() - 1;
    std::vector<bool> right_open, lower_open;
    for (std::size_t m = 0; m < rows; ++m)
        for (std::size_t n = 0; n < cols; ++n) {
            const std::int64_t bottom = bd.rows[m + 1];
            const std::int64_t left = bd.cols[n], right = bd.cols[n + 1];
            const auto [below_top, past_left] = probe_starts(grid, bd, m, n, probe, marks);
            const std::int64_t right_end =
                scanned ? std::max(right + probe, bd.col_rule_ends[n + 1]) : right + probe;
            const std::int64_t lower_end =
                scanned ? std::max(bottom + probe, bd.row_rule_ends[m + 1]) : bottom + probe;
            right_open.push_back(
                !grid.window(below_top, std::max(right - probe, left + 1), bottom, right_end)
                     .any_set());
            lower_open.push_back(!grid.window(bottom, past_left, lower_end, right).any_set());
        }
    return SlotSides(rows, cols, right_open, lower_open);
}

// The slot where the walk from slot (i, j) stops: the far corner of that slot's cell.
std::pair<std::size_t, std::size_t> walk(const SlotSides& sides, std::size_t i, std::size_t j);

}  // namespace cell_grid_detail

// Whether `grid` yields any cell, told without the rewrite of doubled rules: that changes
// where a column boundary stands, never how many there are.
template <class T>
bool yields_cells(const RasterView<T>& grid, RuleMarks marks = RuleMarks::drawn) {
    if (grid.empty()) return false;
    const auto edges = cell_grid_detail::rule_edges(grid, marks);
    return row_boundaries(edges.rows).size() >= 2 && column_groups(edges.cols).size() >= 2;
}

// The cell grid of `grid`, whose rules were made as `marks` says; rewrites doubled and thick
// vertical rules (and a scan's rules off the vertical) in place.
template <class T>
CellGrid find_cells_from_grid(const RasterView<T>& grid, RuleMarks marks = RuleMarks::drawn) {
    CellGrid cells;
    if (grid.empty()) return cells;
    const auto bd = cell_grid_detail::boundaries(grid, marks);
    if (bd.rows.size() < 2 || bd.cols.size() < 2) return cells;
    const auto sides = cell_grid_detail::slot_sides(grid, bd, marks);
    for (std::size_t i = 0; i + 1 < bd.rows.size(); ++i) {
        auto& row = cells.emplace_back();
        for (std::size_t j = 0; j + 1 < bd.cols.size(); ++j) {
            const auto [m, n] = cell_grid_detail::walk(sides, i, j);
            row.push_back(CellRect{bd.cols[j], bd.rows[i], bd.cols[n + 1], bd.rows[m + 1],
                                   static_cast<std::int64_t>(m - i + 1),
                                   static_cast<std::int64_t>(n - j + 1)});
        }
    }
    return cells;
}

}  // namespace tessarik
