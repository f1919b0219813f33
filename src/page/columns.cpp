#include "page/columns.hpp"

#include <algorithm>

#include "page/coverage.hpp"

namespace tessarik {

std::vector<std::int64_t> split_column_cuts(const std::vector<std::int64_t>& profile) {
    std::int64_t peak = 0;
    for (std::int64_t v : profile) peak = std::max(peak, v);
    const double threshold = static_cast<double>(peak) / 10;
    std::vector<std::int64_t> kept;
    for (std::size_t x = 0; x < profile.size(); ++x)
        if (static_cast<double>(profile[x]) > threshold)
            kept.push_back(static_cast<std::int64_t>(x));
    std::vector<std::int64_t> cuts;
    for (std::size_t i = 0; i + 1 < kept.size(); ++i)
        if (kept[i + 1] - kept[i] > 5) cuts.push_back((kept[i] + kept[i + 1]) / 2);
    return cuts;
}

std::vector<std::int64_t> split_column_cuts(const std::vector<CellBox>& rects,
                                            std::int64_t rows, std::int64_t cols) {
    const ColumnCoverage cover(rects, rows, cols);
    return split_column_cuts(cover.profile(0, cover.rows()));
}

}  // namespace tessarik
