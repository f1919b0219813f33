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

}  // namespace tessarik
