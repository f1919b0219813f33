// The ruled tables of a column strip: where a run of rule rows meets a run of rule columns,
// and the test that grows a table down over a line-like table found below it.
//
//   const RuleRuns runs = rule_runs(grid);          // once, before anything is drawn
//   for (row run) for (column run) {
//       if (!long_rule(row, width)) continue;        // a row with a rule a quarter wide
//       TableRect t = table_rect(row, col);          // inclusive pixel rectangle
//       if (!window_of(grid, t).any_set()) continue;  // judged on the mask as drawn so far
//       MergePlan plan = plan_merge(block_binary, previous, t);   // t line-like only
//       if (plan.verdict == MergeVerdict::merge) draw_merge_rules(grid, plan, previous.b);
//   }
//
// Rectangles are inclusive (r and b name the last column and row), as the tables keep them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/raster.hpp"
#include "tables/profiles.hpp"

namespace tessarik {

// A maximal block of consecutive rows (or columns) that each hold a rule pixel.
struct RuleRun {
    std::int64_t first = 0, last = 0;
    // Rows only: the rule pixels of the fullest row, across the whole strip.
    std::int64_t longest = 0;
};

struct RuleRuns {
    std::vector<RuleRun> rows, cols;
};

// A table's rectangle in strip pixels, all four edges inclusive.
struct TableRect {
    std::int64_t x = 0, y = 0, r = 0, b = 0;
    friend bool operator==(const TableRect&, const TableRect&) = default;
};

namespace ruled_detail {

template <class V>
std::vector<RuleRun> runs_of(const std::vector<V>& counts) {
    std::vector<RuleRun> runs;
    bool open = false;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const auto pos = static_cast<std::int64_t>(i);
        if (counts[i] == 0) {
            open = false;
            continue;
        }
        if (!open) runs.push_back({pos, pos, 0});
        open = true;
        runs.back().last = pos;
        runs.back().longest = std::max(runs.back().longest, static_cast<std::int64_t>(counts[i]));
    }
    return runs;
}

// Rule pixels per row (or per column when `by_column`).
template <class G>
std::vector<std::int64_t> rule_counts(const RasterView<G>& grid, bool by_column) {
    std::vector<std::int64_t> counts(static_cast<std::size_t>(by_column ? grid.cols() : grid.rows()), 0);
    for (std::ptrdiff_t y = 0; y < grid.rows(); ++y)
        for (std::ptrdiff_t x = 0; x < grid.cols(); ++x)
            if (grid(y, x) != G{}) ++counts[static_cast<std::size_t>(by_column ? x : y)];
    return counts;
}

}  // namespace ruled_detail

template <class G>
RuleRuns rule_runs(const RasterView<G>& grid) {
    return {ruled_detail::runs_of(ruled_detail::rule_counts(grid, false)),
            ruled_detail::runs_of(ruled_detail::rule_counts(grid, true))};
}

// Whether the row run holds a rule at least a quarter of the strip wide (its pixels may lie
// in several column runs).
inline bool long_rule(const RuleRun& row_run, std::int64_t width) {
    return 4 * row_run.longest >= width;
}

inline TableRect table_rect(const RuleRun& row_run, const RuleRun& col_run) {
    return {col_run.first, row_run.first, col_run.last, row_run.last};
}

// The rows and columns of an inclusive rectangle.
template <class T>
RasterView<T> window_of(const RasterView<T>& raster, const TableRect& t) {
    return raster.window(t.y, t.x, t.b + 1, t.r + 1);
}

// What becomes of a line-like table below the previous table: laid out on its own (the
// text between them is not set in columns), kept apart unlaid, or merged into the previous.
enum class MergeVerdict { normal, separate, merge };

struct MergePlan {
    MergeVerdict verdict = MergeVerdict::normal;
    TableRect united;                 // the previous table grown over the line-like one
    std::vector<std::int64_t> c_middle;  // column gaps of the text between the two
    std::vector<std::int64_t> middle;    // column gaps of the text of the whole union
};

// The merge test for the previous table `prev` and the line-like table `t` below it, read
// from the text-block mask. The two masks share the strip's shape.
template <class B>
MergePlan plan_merge(const RasterView<B>& block_binary, const TableRect& prev,
                     const TableRect& t) {
    MergePlan plan;
    plan.united = {std::min(prev.x, t.x), prev.y, std::max(prev.r, t.r), t.b};
    const TableRect& u = plan.united;
    // The text between the previous table's bottom rule and the line-like table's bottom.
    const RasterView<B> between = block_binary.window(prev.b, u.x, u.b, u.r);
    plan.c_middle = find_x_middles(between);
    plan.middle = find_x_middles(window_of(block_binary, u));
    if (plan.c_middle.empty()) return plan;

    std::vector<std::int64_t> cuts{0};
    for (std::int64_t m : find_y_middles(between)) cuts.push_back(m);
    cuts.push_back(between.rows());
    const std::size_t total = cuts.size() - 1;
    std::size_t good = 0, zeros = 0;
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t n =
            find_x_middles(between.window(cuts[i], 0, cuts[i + 1], between.cols())).size();
        if (n >= plan.c_middle.size()) ++good;
        if (n == 0) ++zeros;
    }
    // Two thirds of the row slices must show at least the gaps of the whole, and at most a
    // third may show none.
    const bool columns_line_up = 3 * good >= 2 * total && 3 * zeros <= total;
    plan.verdict = columns_line_up ? MergeVerdict::merge : MergeVerdict::separate;
    return plan;
}

// The separators of a merge, drawn into the union's window of the ruling-line mask: with
// column gaps across the whole union, every row carrying at least a third of the fullest
// row's rule pixels becomes a full rule, every other row is cleared, and the gaps become
// 2-pixel column rules over the full height; otherwise only the gaps of the text between
// become column rules, over the rows below the previous table's bottom.
template <class G>
void draw_merge_rules(const RasterView<G>& grid, const MergePlan& plan, std::int64_t prev_bottom) {
    const TableRect& u = plan.united;
    const RasterView<G> window = window_of(grid, u);
    const std::ptrdiff_t h = window.rows(), w = window.cols();
    if (!plan.middle.empty()) {
        const std::vector<std::int64_t> counts = ruled_detail::rule_counts(window, false);
        const std::int64_t fullest =
            counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
        for (std::ptrdiff_t y = 0; y < h; ++y)
            window.fill(y, 0, y + 1, w, 3 * counts[static_cast<std::size_t>(y)] >= fullest ? G(1) : G(0));
        for (std::int64_t k : plan.middle) window.fill(0, k, h, k + 2, G(1));
        return;
    }
    for (std::int64_t k : plan.c_middle) window.fill(prev_bottom - u.y, k, u.b - u.y, k + 2, G(1));
}

}  // namespace tessarik
