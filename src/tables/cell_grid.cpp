#include "tables/cell_grid.hpp"

namespace tessarik {

namespace {

// Cuts ascending positions into groups wherever neighbours lie more than `max_step` apart.
std::vector<std::vector<std::int64_t>> group_by_step(const std::vector<std::int64_t>& positions,
                                                     std::int64_t max_step) {
    std::vector<std::vector<std::int64_t>> groups;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (i == 0 || positions[i] - positions[i - 1] > max_step) groups.emplace_back();
        groups.back().push_back(positions[i]);
    }
    return groups;
}

}  // namespace

std::vector<std::int64_t> row_boundaries(const std::vector<std::int64_t>& edges) {
    // A doubled or thick horizontal rule counts once, at its first row; it is not rewritten.
    std::vector<std::int64_t> out;
    for (const auto& group : group_by_step(edges, 5)) out.push_back(group.front());
    return out;
}

std::vector<std::vector<std::int64_t>> column_groups(const std::vector<std::int64_t>& edges) {
    return group_by_step(edges, 10);
}

std::int64_t group_middle(const std::vector<std::int64_t>& group, std::int64_t width) {
    const std::int64_t start = group.front(), end = group.back();
    // A band at the left edge keeps its rule at column 1, one at the right edge at its last
    // edge, so the rule stays inside the window's border band.
    if (start == 0) return 1;
    if (end >= width - 3) return end;
    return (start + end) / 2;
}

namespace cell_grid_detail {

SlotSides::SlotSides(std::size_t rows, std::size_t cols, const std::vector<bool>& right_open,
                     const std::vector<bool>& lower_open)
    : rows_(rows), cols_(cols), ruled_right_(cols * (rows + 1), 0),
      ruled_lower_(rows * (cols + 1), 0) {
    for (std::size_t m = 0; m < rows; ++m)
        for (std::size_t n = 0; n < cols; ++n) {
            const std::size_t slot = m * cols + n;
            ruled_right_[n * (rows + 1) + m + 1] =
                ruled_right_[n * (rows + 1) + m] + (right_open[slot] ? 0 : 1);
            ruled_lower_[m * (cols + 1) + n + 1] =
                ruled_lower_[m * (cols + 1) + n] + (lower_open[slot] ? 0 : 1);
        }
}

bool SlotSides::right_open(std::size_t i, std::size_t m, std::size_t n) const {
    return ruled_right_[n * (rows_ + 1) + m + 1] == ruled_right_[n * (rows_ + 1) + i];
}

bool SlotSides::lower_open(std::size_t m, std::size_t j, std::size_t n) const {
    return ruled_lower_[m * (cols_ + 1) + n + 1] == ruled_lower_[m * (cols_ + 1) + j];
}

// The cell grows right only where its right side is open over every row it spans and down only
// where its lower side is open over every column it spans: probing only the slot reached so far
// lets a cell run through a rule that closes another of its rows or columns. Its top and left
// sides stay as they begin, ruled or open along their whole length: where the rule beside it
// begins or ends part-way (a bar drawn across part of a row, a separator drawn for part of a
// row's height), the slots past that point belong to other cells. The walk never steps past
// the last boundary.
std::pair<std::size_t, std::size_t> walk(const SlotSides& sides, std::size_t i, std::size_t j) {
    const bool top_ruled = sides.top_ruled(i, j), left_ruled = sides.left_ruled(i, j);
    std::size_t m = i, n = j;
    for (;;) {
        bool across = n + 1 < sides.cols() && sides.top_ruled(i, n + 1) == top_ruled &&
                      sides.right_open(i, m, n);
        bool down = m + 1 < sides.rows() && sides.left_ruled(m + 1, j) == left_ruled &&
                    sides.lower_open(m, j, n);
        if (across && down) {
            // Both at once takes in the slot diagonally ahead, which must be open towards the
            // cell too: ruled on top, the cell grows right alone (and then down no more); ruled
            // on its left only, down alone.
            if (!sides.lower_open(m, n + 1, n + 1))
                down = false;
            else if (!sides.right_open(m + 1, m + 1, n))
                across = false;
        }
        if (!across && !down) return {m, n};
        m += down;
        n += across;
    }
}

}  // namespace cell_grid_detail

}  // namespace tessarik
