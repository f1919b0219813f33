/*
 * Cuts sorted positions into sections, sets the ink threshold, and reads sections back as gap
 * middles or band tops. In the header, get_sections passes the positions above section_threshold
 * to split_positions. middles_of and tops_of then read that result, so they only see sections
 * built that way.
 */
#include "tables/profiles.hpp"

namespace tessarik {

Sections split_positions(const std::vector<std::int64_t>& positions, double gap) {
    Sections sections(1);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // Example: positions 2, 3, 8 with gap 3 give {2, 3} and {8}, as 8 - 3 = 5 exceeds 3.
        if (i > 0 && static_cast<double>(positions[i] - positions[i - 1]) > gap)
            sections.emplace_back();
        sections.back().push_back(positions[i]);
    }
    return sections;
}

double section_threshold(double peak, double shadow_gap) {
    const double tenth = peak / 10;
    const double floor = tenth > 2 ? tenth : 2.0;   // Python's max(2, tenth)
    return floor < shadow_gap ? floor : shadow_gap;  // Python's min(shadow_gap, floor)
}

std::vector<std::int64_t> middles_of(const Sections& sections) {
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i + 1 < sections.size(); ++i) {
        // Sections handed here are never empty when there are two or more of them.
        const std::int64_t sum = sections[i].back() + sections[i + 1].front();
        // Floor division for negative sums too: 7 gives 3, and -3 gives -((3 + 1) / 2) = -2.
        out.push_back(sum >= 0 ? sum / 2 : -((-sum + 1) / 2));
    }
    return out;
}

std::vector<std::int64_t> tops_of(const Sections& sections) {
    std::vector<std::int64_t> out;
    for (std::size_t i = 1; i < sections.size(); ++i) out.push_back(sections[i].front());
    return out;
}

}  // namespace tessarik
