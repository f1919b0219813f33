#include "tables/box_pieces.hpp"

#include <limits>
#include <map>
#include <tuple>
#include <utility>

namespace tessarik {

namespace {

// Where pieces begin (character positions), with the first and the last rule (left to right)
// that part the box there.
struct Parting {
    double first, last;
};
using Cuts = std::map<std::size_t, Parting>;

void add_cut(Cuts& cuts, std::size_t k, double rule) {
    const auto [at, added] = cuts.try_emplace(k, Parting{rule, rule});
    if (!added) at->second.last = rule;
}

// Whether two neighbouring characters (white space between them or not) are parted by a gap.
// Either may stand left of the other: right-to-left text, or a run a producer wrote out of
// order, lists its characters from the right.
bool word_gap(const CharSpan& a, const CharSpan& b, bool space_between) {
    const double height = std::max(a.b - a.y, b.b - b.y);
    return space_between || std::max(b.x - a.r, a.x - b.r) >= height / 4;
}

// With their own places: at the first character of a word that a rule parts from the word
// before it.
Cuts word_cuts(const std::vector<CharSpan>& chars, const std::vector<double>& rules) {
    Cuts cuts;
    std::size_t last = chars.size();  // the last character that is not white space
    for (std::size_t k = 0; k < chars.size(); ++k) {
        if (chars[k].blank) continue;
        if (last != chars.size() && word_gap(chars[last], chars[k], k > last + 1)) {
            const double a = chars[last].centre_x(), b = chars[k].centre_x();
            const double lo = std::min(a, b), hi = std::max(a, b);
            for (double p : rules)
                if (lo < p && p < hi) add_cut(cuts, k, p);
        }
        last = k;
    }
    return cuts;
}

// With estimated places: after the white space nearest each rule, or before the first
// character past the rule in a box without white space.
Cuts estimated_cuts(const std::vector<CharSpan>& chars, const std::vector<double>& rules) {
    Cuts cuts;
    std::vector<std::size_t> text, spaces;
    for (std::size_t k = 0; k < chars.size(); ++k) (chars[k].blank ? spaces : text).push_back(k);
    if (text.empty()) return cuts;
    const double first = chars[text.front()].centre_x(), last = chars[text.back()].centre_x();
    // Only white space between the text parts it.
    std::erase_if(spaces, [&](std::size_t k) { return k < text.front() || k > text.back(); });
    for (double p : rules) {
        if (!(first < p && p < last)) continue;
        if (!spaces.empty()) {
            const auto nearest =
                std::min_element(spaces.begin(), spaces.end(), [&](std::size_t a, std::size_t b) {
                    return std::abs(chars[a].centre_x() - p) < std::abs(chars[b].centre_x() - p);
                });
            add_cut(cuts, *nearest + 1, p);
            continue;
        }
        for (std::size_t k : text)
            if (chars[k].centre_x() > p) {
                add_cut(cuts, k, p);
                break;
            }
    }
    return cuts;
}

// The stretch of the line the text of characters [first, end) covers; NaN without text.
std::pair<double, double> text_span(const std::vector<CharSpan>& chars, std::size_t first,
                                    std::size_t end) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double x = inf, r = -inf;
    for (std::size_t k = first; k < end; ++k)
        if (!chars[k].blank) x = std::min(x, chars[k].x), r = std::max(r, chars[k].r);
    if (x > r) return {std::nan(""), std::nan("")};
    return {x, r};
}

}  // namespace

std::vector<BoxPiece> box_pieces(const std::vector<CharSpan>& chars,
                                 const std::vector<double>& rules, CharPlaces places) {
    if (chars.empty()) return {};
    const Cuts cuts = rules.empty()               ? Cuts{}
                      : places == CharPlaces::own ? word_cuts(chars, rules)
                                                  : estimated_cuts(chars, rules);
    std::vector<BoxPiece> out;
    std::size_t first = 0;
    for (const auto& [k, rule] : cuts) {
        out.push_back({first, k});
        first = k;
    }
    out.push_back({first, chars.size()});
    for (BoxPiece& piece : out)
        std::tie(piece.x, piece.r) = text_span(chars, piece.first, piece.end);
    if (places == CharPlaces::estimated) {
        // Each piece lies between the rules that part it; where several rules part the box at
        // one space (the cells between them hold nothing), the piece before it ends at the
        // first and the piece after it begins at the last.
        auto cut = cuts.begin();
        for (std::size_t i = 0; i + 1 < out.size(); ++i, ++cut) {
            out[i].r = cut->second.first;
            out[i + 1].x = cut->second.last;
        }
    }
    return out;
}

}  // namespace tessarik
