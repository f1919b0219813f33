/*
 * Decides the horizontal stripe rows for one row of cells from each cell's row gaps. On OCR pages,
 * voters keeps only the gap lists of the largest size. vote averages the lists position by
 * position when all have the same count.
 */
#include "tables/separators.hpp"

namespace tessarik::separators_detail {

std::vector<Positions> voters(const std::vector<Positions>& collected, bool ocr) {
    if (!ocr || collected.empty()) return collected;
    std::size_t most = 0;
    for (const auto& gaps : collected) most = std::max(most, gaps.size());
    std::vector<Positions> out;
    for (const auto& gaps : collected)
        if (gaps.size() == most) out.push_back(gaps);
    return out;
}

Vote vote(const std::vector<Positions>& voting) {
    Vote v;
    if (voting.empty()) return v;
    std::size_t fewest = voting.front().size(), most = fewest;
    for (const auto& gaps : voting) {
        fewest = std::min(fewest, gaps.size());
        most = std::max(most, gaps.size());
    }
    // Any voter without gaps leaves the vote empty, with no fallback.
    if (fewest == 0) return v;
    if (fewest == most) {
        const auto count = static_cast<std::int64_t>(voting.size());
        for (std::size_t j = 0; j < fewest; ++j) {
            std::int64_t sum = 0;
            for (const auto& gaps : voting) sum += gaps[j];
            // Example: gaps 10 and 13 give 23 / 2 = 11.
            v.rows.push_back(sum / count);  // positions are never negative
        }
    } else {
        // Counts 2 and 3 set the fallback. Counts 1 and 3 give neither rows nor a fallback.
        v.fallback = fewest > 1;
    }
    return v;
}

}  // namespace tessarik::separators_detail
