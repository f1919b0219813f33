#include "tables/box_pieces.hpp"

#include <limits>
#include <map>
#include <optional>
#include <string_view>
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

// The rules that run between the centres of two characters.
template <class F>
void rules_between(const CharSpan& a, const CharSpan& b, const std::vector<double>& rules, F f) {
    const double lo = std::min(a.centre_x(), b.centre_x());
    const double hi = std::max(a.centre_x(), b.centre_x());
    for (double p : rules)
        if (lo < p && p < hi) f(p);
}

// Calls f(last, k, start, space_between) for each two neighbouring characters with places,
// white space and characters without a place between them left out; `start` is where the
// word of k begins: right after the white space between them, else at k (a character without
// a place stands with the word it is written in, the one before it when nothing parts them).
template <class F>
void for_each_facing_pair(const std::vector<CharSpan>& chars, F f) {
    std::size_t last = chars.size();  // the last placed character that is not white space
    std::size_t start = 0;
    bool space_between = false;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        if (chars[k].blank) {
            space_between = true;
            start = k + 1;
            continue;
        }
        if (!chars[k].placed()) continue;
        if (last != chars.size()) f(last, k, space_between ? start : k, space_between);
        last = k;
        space_between = false;
    }
}

// With their own places: where a word begins that a rule parts from the word before it.
Cuts word_cuts(const std::vector<CharSpan>& chars, const std::vector<double>& rules) {
    Cuts cuts;
    for_each_facing_pair(chars, [&](std::size_t a, std::size_t k, std::size_t start,
                                    bool space_between) {
        if (word_gap(chars[a], chars[k], space_between) || chars[k].separate)
            rules_between(chars[a], chars[k], rules, [&](double p) { add_cut(cuts, start, p); });
    });
    return cuts;
}

// Signs and opening brackets go with the text after them ("净利润-12.5" parts before the '-').
bool leads_next(char32_t c) {
    static constexpr std::u32string_view leading = U"-+(（[【$¥￥€£−";
    return leading.find(c) != std::u32string_view::npos;
}

// A word boundary of a line with estimated places: the piece after it begins at `at`; it lies
// on the line over [from, to], the gap between the text on either side (a point where the
// line's width is shared evenly among its characters and no white space stands there).
struct Boundary {
    std::size_t at;
    double from, to;
    // How far a rule lies from it: nothing for a rule that runs through its gap.
    double off(double rule) const { return std::max({0.0, from - rule, rule - to}); }
};

// Whether white space stands between characters a and b (a before b).
bool blank_between(const std::vector<CharSpan>& chars, std::size_t a, std::size_t b) {
    return std::any_of(chars.begin() + static_cast<std::ptrdiff_t>(a) + 1,
                       chars.begin() + static_cast<std::ptrdiff_t>(b),
                       [](const CharSpan& c) { return c.blank; });
}

// The white space between the text (`text` lists the placed characters that are not blank, in
// order): each run of it one boundary, after its last character, lying over the gap between
// the text on either side.
void gap_boundaries(const std::vector<CharSpan>& chars, const std::vector<std::size_t>& text,
                    std::vector<Boundary>& out) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const std::size_t a = text[i], b = text[i + 1];
        if (!blank_between(chars, a, b)) continue;
        std::size_t end = b;
        while (!chars[end - 1].blank) --end;  // characters without a place go with the text after
        out.push_back({end, std::min(chars[a].r, chars[b].x), std::max(chars[a].r, chars[b].x)});
    }
}

// The changes of script inside the words of the text, between runs of two or more characters
// of one script each, a run of digits excepted (what follows a number is its unit or suffix).
// Characters of no script (punctuation) join the run they stand in, but signs and opening
// brackets lead the run after them.
void script_boundaries(const std::vector<CharSpan>& chars, const std::vector<std::size_t>& text,
                       std::vector<Boundary>& out) {
    struct Run {
        Script script;
        std::size_t start;  // where a boundary before it parts
        std::size_t count;
        std::size_t word;
    };
    std::vector<Run> runs;
    std::size_t word = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t k = text[i];
        if (i > 0 && blank_between(chars, text[i - 1], k)) ++word;
        const Script s = script_of(chars[k].code);
        if (s == Script::other) continue;
        if (!runs.empty() && runs.back().word == word && runs.back().script == s) {
            ++runs.back().count;
            continue;
        }
        std::size_t start = k;
        if (!runs.empty() && runs.back().word == word)
            while (start - 1 > runs.back().start && leads_next(chars[start - 1].code)) --start;
        runs.push_back({s, start, 1, word});
    }
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        const Run &a = runs[i], &b = runs[i + 1];
        if (a.word != b.word || a.script == Script::digit || a.count < 2 || b.count < 2) continue;
        // The text before it is a's; the line may show a gap there (ink_places).
        const auto before = std::find_if(text.rbegin(), text.rend(),
                                         [&](std::size_t k) { return k < b.start; });
        const double x = chars[b.start].x, r = chars[*before].r;
        out.push_back({b.start, std::min(r, x), x});
    }
}

// Which boundary each rule takes (none for a rule left without one): in the rules' order, one
// rule to a boundary, as many rules as can take one, and of those choices the one whose
// boundaries lie nearest their rules in all.
std::vector<std::optional<std::size_t>> assign_boundaries(const std::vector<double>& rules,
                                                          const std::vector<Boundary>& bounds) {
    const std::size_t m = rules.size(), n = bounds.size();
    struct Best {
        std::size_t taken = 0;
        double cost = 0;
        bool better_than(const Best& o) const {
            return taken != o.taken ? taken > o.taken : cost < o.cost;
        }
    };
    // best[i][j]: rules [0, i) among boundaries [0, j).
    std::vector<std::vector<Best>> best(m + 1, std::vector<Best>(n + 1));
    for (std::size_t i = 1; i <= m; ++i)
        for (std::size_t j = 1; j <= n; ++j) {
            Best b = best[i - 1][j];
            if (best[i][j - 1].better_than(b)) b = best[i][j - 1];
            Best take = best[i - 1][j - 1];
            ++take.taken;
            take.cost += bounds[j - 1].off(rules[i - 1]);
            if (take.better_than(b)) b = take;
            best[i][j] = b;
        }
    std::vector<std::optional<std::size_t>> out(m);
    for (std::size_t i = m, j = n; i > 0 && j > 0;) {
        if (best[i][j].taken == best[i - 1][j].taken && best[i][j].cost == best[i - 1][j].cost) {
            --i;
        } else if (best[i][j].taken == best[i][j - 1].taken &&
                   best[i][j].cost == best[i][j - 1].cost) {
            --j;
        } else {
            out[--i] = --j;
        }
    }
    return out;
}

// With estimated places: at the word boundaries the rules take, or between the characters
// whose centres lie either side of each rule in a box without any boundary.
Cuts estimated_cuts(const std::vector<CharSpan>& chars, const std::vector<double>& all_rules) {
    Cuts cuts;
    std::vector<std::size_t> text;
    for (std::size_t k = 0; k < chars.size(); ++k)
        if (!chars[k].blank && chars[k].placed()) text.push_back(k);
    if (text.empty()) return cuts;
    const double first = chars[text.front()].centre_x(), last = chars[text.back()].centre_x();
    std::vector<double> rules;
    for (double p : all_rules)
        if (first < p && p < last) rules.push_back(p);

    std::vector<Boundary> bounds;
    gap_boundaries(chars, text, bounds);
    script_boundaries(chars, text, bounds);
    std::sort(bounds.begin(), bounds.end(),
              [](const Boundary& a, const Boundary& b) { return a.at < b.at; });
    if (bounds.empty()) {
        for (double p : rules)
            for (std::size_t k : text)
                if (chars[k].centre_x() > p) {
                    add_cut(cuts, k, p);
                    break;
                }
        return cuts;
    }
    const auto taken = assign_boundaries(rules, bounds);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        std::optional<std::size_t> b = taken[i];
        if (!b) {
            // The nearer of the boundaries the rules on either side took.
            std::optional<std::size_t> before, after;
            for (std::size_t j = i; j-- > 0 && !before;) before = taken[j];
            for (std::size_t j = i + 1; j < rules.size() && !after; ++j) after = taken[j];
            b = !before ? after
                : !after ? before
                : bounds[*before].off(rules[i]) <= bounds[*after].off(rules[i])
                    ? before
                    : after;
        }
        add_cut(cuts, bounds[*b].at, rules[i]);
    }
    return cuts;
}

// The stretch of the line the text of characters [first, end) covers; NaN without text.
std::pair<double, double> text_span(const std::vector<CharSpan>& chars, std::size_t first,
                                    std::size_t end) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double x = inf, r = -inf;
    for (std::size_t k = first; k < end; ++k)
        if (!chars[k].blank && chars[k].placed())
            x = std::min(x, chars[k].x), r = std::max(r, chars[k].r);
    if (x > r) return {std::nan(""), std::nan("")};
    return {x, r};
}

}  // namespace

Script script_of(char32_t c) {
    if ((c >= U'0' && c <= U'9') || (c >= 0xFF10 && c <= 0xFF19)) return Script::digit;
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xFF21 && c <= 0xFF3A) ||
        (c >= 0xFF41 && c <= 0xFF5A) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7))
        return Script::latin;
    // Ideographs, kana and hangul; the CJK punctuation between them (U+3000..303F) is none.
    if ((c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3040 && c <= 0x9FFF) ||
        (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0x20000 && c <= 0x3FFFF))
        return Script::cjk;
    return Script::other;
}

bool runs_down(const std::vector<CharSpan>& chars) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double x0 = inf, x1 = -inf, y0 = inf, y1 = -inf;
    for (const CharSpan& c : chars) {
        if (!c.placed()) continue;
        x0 = std::min(x0, c.centre_x()), x1 = std::max(x1, c.centre_x());
        y0 = std::min(y0, c.centre_y()), y1 = std::max(y1, c.centre_y());
    }
    return x0 <= x1 && y1 - y0 > x1 - x0;
}

std::vector<std::pair<std::size_t, std::size_t>> touching_across(
    const std::vector<CharSpan>& chars, const std::vector<double>& rules) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for_each_facing_pair(chars, [&](std::size_t a, std::size_t k, std::size_t, bool between) {
        if (word_gap(chars[a], chars[k], between)) return;
        bool across = false;
        rules_between(chars[a], chars[k], rules, [&](double) { across = true; });
        if (across) out.emplace_back(a, k);
    });
    return out;
}

std::vector<std::size_t> asking_chars(const std::vector<CharSpan>& chars,
                                      const std::vector<double>& rules) {
    std::vector<bool> asks(chars.size(), false);
    for (const auto& [a, k] : touching_across(chars, rules)) asks[a] = asks[k] = true;
    auto crossed = [&](const CharSpan& c) {
        const double x = std::min(c.x, c.r), r = std::max(c.x, c.r);
        return std::any_of(rules.begin(), rules.end(), [&](double p) { return x < p && p < r; });
    };
    for_each_facing_pair(chars, [&](std::size_t a, std::size_t k, std::size_t, bool) {
        if (crossed(chars[a]) || crossed(chars[k])) asks[a] = asks[k] = true;
    });
    for (std::size_t k = 0; k < chars.size(); ++k)
        if (!chars[k].blank && chars[k].placed() && crossed(chars[k])) asks[k] = true;
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < chars.size(); ++k)
        if (asks[k]) out.push_back(k);
    return out;
}

ShownLine apply_shown(std::vector<CharSpan>& chars, const std::vector<ShownChar>& shown,
                      const std::vector<ClipSpan>& cutting, const std::vector<double>& rules) {
    ShownLine out{rules};
    std::vector<ClipSpan> ends = cutting;  // the clips that cut glyphs of the run or near it
    for (std::size_t k = 0; k < chars.size(); ++k) {
        CharSpan& c = chars[k];
        const auto& clip = shown[k].clip;
        if (!clip || !c.placed()) continue;
        const double x0 = std::min(c.x, c.r), r0 = std::max(c.x, c.r);
        const double x = std::max(x0, clip->first), r = std::min(r0, clip->second);
        if (!(x < r) || (x == x0 && r == r0)) continue;
        c.x = x, c.r = r;
        out.cut = true;
        ends.push_back(*clip);
    }
    constexpr double kRasterCell = 1;
    for (double& p : out.rules) {
        double nearest = p, off = kRasterCell;
        for (const ClipSpan& clip : ends)
            for (double edge : {clip.first, clip.second})
                if (std::abs(edge - p) <= off) nearest = edge, off = std::abs(edge - p);
        p = nearest;
    }
    for (const auto& [a, k] : touching_across(chars, out.rules)) {
        const double ca = chars[a].centre_x(), ck = chars[k].centre_x();
        auto ends_between = [&](const ClipSpan& clip) {
            auto in = [&](double at) { return clip.first <= at && at <= clip.second; };
            return in(ca) != in(ck);
        };
        const ShownChar &sa = shown[a], &sk = shown[k];
        const bool clipped_apart = (sa.clip && ends_between(*sa.clip)) ||
                                   (sk.clip && ends_between(*sk.clip)) ||
                                   std::any_of(cutting.begin(), cutting.end(), ends_between);
        const bool own_texts = sa.operation >= 0 && sk.operation >= 0 &&
                               sa.operation != sk.operation && sa.operation_chars > 1 &&
                               sk.operation_chars > 1;
        chars[k].separate = clipped_apart || own_texts;
    }
    return out;
}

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
        // one boundary (the cells between them hold nothing), the piece before it ends at the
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
