#include "export/column_widths.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarik {

namespace {

// Whether the rows run against the axis, told by the first row of two cells or more.
bool mirrored(const std::vector<std::vector<CellExtent>>& rows) {
    for (const auto& row : rows)
        if (row.size() >= 2) return row.front().begin > row.back().begin;
    return false;
}

}  // namespace

std::vector<double> column_widths(const std::vector<std::vector<CellExtent>>& rows,
                                  std::size_t cols) {
    constexpr double none = std::numeric_limits<double>::infinity();
    const bool mirror = mirrored(rows);
    std::vector<double> begins(cols, none);  // `none` until a cell of the column is seen
    double end = -none;
    for (const auto& row : rows)
        for (std::size_t j = 0; j < row.size() && j < cols; ++j) {
            // Mirrored, a cell begins where it ends along the axis.
            const double b = mirror ? -row[j].end : row[j].begin;
            const double e = mirror ? -row[j].begin : row[j].end;
            if (!std::isfinite(b) || !std::isfinite(e)) return {};
            begins[j] = std::min(begins[j], b);
            end = std::max(end, e);
        }
    begins.push_back(end);
    std::vector<double> widths;
    for (std::size_t j = 0; j < cols; ++j) {
        const double w = begins[j + 1] - begins[j];
        if (!(w > 0) || !std::isfinite(w)) return {};
        widths.push_back(w);
    }
    return widths;
}

}  // namespace tessarik
