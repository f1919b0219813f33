#include "imagelayout/ink_places.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string_view>

#include "tables/box_pieces.hpp"

namespace tessarik {

namespace {

// A stretch of the line's ink: columns [x, r).
struct InkRun {
    std::ptrdiff_t x = 0, r = 0;
};

// The rows of a box that its glyphs fill, leaving out a sixth at the top and the bottom,
// where the lines above and below may reach into it.
constexpr double kMarginShare = 1.0 / 6;
// How far beyond its box, in shares of its height, a rule runs that no glyph of it does.
constexpr double kRuleReach = 1.0 / 4;
// Gaps narrower than this share of the line's height lie inside a glyph or between touching
// glyphs: they part no words, and joining the ink across them keeps the matching short.
constexpr double kGlyphGap = 1.0 / 15;
// Blots of fewer pixels than this are specks of the scan, not glyphs.
constexpr std::size_t kSpeck = 3;
// Gaps wider than this share of the line's height are no spaces between words of one text:
// they are left out of the estimate of a glyph's width.
constexpr double kWideGap = 0.6;
// Lines with more stretches of ink than this are no text (a picture, a scan's noise).
constexpr std::size_t kMaxRuns = 600;
// A segment holds at most this many tokens: a word changes script a few times at most, and a
// run of alternating scripts without a space (noise read as "l1I1…") would make the matching
// quadratic in the tokens.
constexpr std::size_t kSegmentTokens = 16;
// Segments of ink wider than this many times their glyphs' width (with a line's height of
// slack) are not tried: they could not fit (fits).
constexpr double kTooWide = 3;

std::ptrdiff_t clamped(double v, std::ptrdiff_t hi) {
    if (!(v > 0)) return 0;  // NaN as well
    return v >= static_cast<double>(hi) ? hi : static_cast<std::ptrdiff_t>(v);
}

// Whether column c is a rule drawn across the line: inked over every row from [top, bottom),
// which reach beyond the box, give or take a column (a scan's rules lean a little).
bool rule_column(const RasterView<const std::uint8_t>& ink, std::ptrdiff_t c, std::ptrdiff_t top,
                 std::ptrdiff_t bottom) {
    const std::ptrdiff_t c0 = std::max<std::ptrdiff_t>(c - 1, 0);
    const std::ptrdiff_t c1 = std::min<std::ptrdiff_t>(c + 2, ink.cols());
    for (std::ptrdiff_t y = top; y < bottom; ++y) {
        bool set = false;
        for (std::ptrdiff_t x = c0; x < c1 && !set; ++x) set = ink(y, x) != 0;
        if (!set) return false;
    }
    return true;
}

// The stretches of ink of the line in `box`, rules across it and specks left out, left to
// right; `height` is the box's height.
std::vector<InkRun> line_runs(const RasterView<const std::uint8_t>& ink, const LineBox& box,
                              double height) {
    const std::ptrdiff_t top = clamped(std::floor(box.y0 + height * kMarginShare), ink.rows());
    const std::ptrdiff_t bottom = clamped(std::ceil(box.y1 - height * kMarginShare), ink.rows());
    const std::ptrdiff_t left = clamped(std::floor(box.x0), ink.cols());
    const std::ptrdiff_t right = clamped(std::ceil(box.x1), ink.cols());
    if (top >= bottom || left >= right) return {};
    const std::ptrdiff_t reach_top = clamped(std::floor(box.y0 - height * kRuleReach), ink.rows());
    const std::ptrdiff_t reach_bottom =
        clamped(std::ceil(box.y1 + height * kRuleReach), ink.rows());
    const auto width = static_cast<std::size_t>(right - left);
    std::vector<std::size_t> count(width, 0);
    const std::ptrdiff_t step = ink.col_stride();
    for (std::ptrdiff_t y = top; y < bottom; ++y) {
        const std::uint8_t* row = ink.row(y) + left * step;
        for (std::size_t i = 0; i < width; ++i)
            count[i] += row[static_cast<std::ptrdiff_t>(i) * step] != 0;
    }
    // A rule and the column either side of it, where a leaning rule spills.
    std::vector<bool> rule(width, false);
    const auto rows = static_cast<std::size_t>(bottom - top);
    for (std::ptrdiff_t c = left; c < right; ++c) {
        // A column rule ends at the table's top or bottom rule, which may lie within the
        // reach of a box in the first or last row: it runs past the box on one side at least.
        if (2 * count[c - left] < rows || (!rule_column(ink, c, reach_top, bottom) &&
                                           !rule_column(ink, c, top, reach_bottom)))
            continue;
        for (std::ptrdiff_t k = std::max(c - 1, left); k <= std::min(c + 1, right - 1); ++k)
            rule[k - left] = true;
    }
    const double glyph_gap = std::max(1.0, height * kGlyphGap);
    std::vector<InkRun> runs;
    std::vector<std::size_t> pixels;
    for (std::size_t i = 0; i < width; ++i) {
        if (count[i] == 0 || rule[i]) continue;
        const auto c = static_cast<std::ptrdiff_t>(i) + left;
        if (!runs.empty() && static_cast<double>(c - runs.back().r) <= glyph_gap &&
            !std::any_of(rule.begin() + (runs.back().r - left), rule.begin() + i,
                         [](bool b) { return b; })) {
            runs.back().r = c + 1;
            pixels.back() += count[i];
            continue;
        }
        runs.push_back({c, c + 1});
        pixels.push_back(count[i]);
    }
    std::vector<InkRun> kept;
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (pixels[i] >= kSpeck) kept.push_back(runs[i]);
    return kept;
}

// A word of the text, or a part of one in a script of its own: characters [first, end),
// none of them blank, and whether white space stands before it (it then begins a segment).
struct Token {
    std::size_t first = 0, end = 0;
    double weight = 0;
    bool spaced = false;
};

std::vector<Token> tokens_of(const std::vector<LineChar>& text) {
    std::vector<Token> out;
    bool space = false;
    Script last = Script::other;  // the last script of the current token that is not `other`
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k].blank) {
            space = true;
            continue;
        }
        const Script s = script_of(text[k].code);
        const bool changes = s != Script::other && last != Script::other && s != last;
        if (out.empty() || space || changes) {
            out.push_back({k, k, 0, space && !out.empty()});
            last = Script::other;
        }
        out.back().end = k + 1;
        out.back().weight += glyph_weight(text[k].code);
        if (s != Script::other) last = s;
        space = false;
    }
    return out;
}

// A segment of the matching: tokens [first, end) on runs [from, to).
struct Segment {
    std::size_t first, end, from, to;
};

struct Matching {
    std::vector<Segment> segments;
    double cost = std::numeric_limits<double>::infinity();
};

// What the matching measures against: the width of a glyph of weight 1, the line's height,
// and the width a gap between words has at least (the narrowest of the widest gaps, as many
// as the text has runs of white space between words).
struct Measures {
    double unit = 0, height = 0, space = 0;

    // How far off the width of ink x lies from that of glyphs of total weight w: relative to
    // the glyphs' width, with half a line's height of slack, so that a single narrow glyph
    // ('1', '.') costs little.
    double misfit(double x, double w) const {
        const double e = (x - unit * w) / (unit * w + height / 2);
        return e * e;
    }
    // What white space costs in a gap g wide: nothing in a gap as wide as a space between
    // words; in a narrower one, such as the gap inside "im", as much as that shortfall.
    double narrowness(double g) const {
        const double e = std::max(0.0, space - g) / (height / 2);
        return e * e;
    }
    // What a gap g wide costs inside a word: nothing up to a space's width; past it, as much
    // as the excess (the gap after a narrow word, which the widths alone might fill with the
    // next word's first glyphs).
    double wideness(double g) const {
        const double e = std::max(0.0, g - space) / (height / 2);
        return e * e;
    }
};

// The segments that fit the ink best: tokens with white space between them lie on ink apart,
// tokens in different scripts of one word may or may not; each segment covers one or more
// whole runs, and the runs between segments' ends are the gaps.
Matching match(const std::vector<Token>& tokens, const std::vector<InkRun>& runs,
               const Measures& mm) {
    const std::size_t t = tokens.size(), m = runs.size();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Step {
        double cost = inf;
        std::size_t first = 0, from = 0;
    };
    std::vector<std::vector<Step>> best(t + 1, std::vector<Step>(m + 1));
    best[0][0].cost = 0;
    // inner[b] - inner[a + 1]: what the gaps inside runs [a, b) cost (wideness).
    std::vector<double> inner(m + 1, 0);
    for (std::size_t i = 1; i < m; ++i)
        inner[i + 1] = inner[i] + mm.wideness(static_cast<double>(runs[i].x - runs[i - 1].r));
    for (std::size_t k = 1; k <= t; ++k) {
        double weight = 0;
        for (std::size_t i = k; i-- > 0 && k - i <= kSegmentTokens;) {
            weight += tokens[i].weight;
            // Ink far wider than the glyphs is no segment of theirs: it ends the search
            // leftwards, which keeps the matching near linear in the runs.
            const double widest = kTooWide * (mm.unit * weight + mm.height);
            for (std::size_t b = 1; b <= m; ++b)
                for (std::size_t a = b; a-- > 0;) {
                    const auto x = static_cast<double>(runs[b - 1].r - runs[a].x);
                    if (x > widest) break;
                    const double before = best[i][a].cost;
                    if (before == inf) continue;
                    double cost = before + mm.misfit(x, weight) + inner[b] - inner[a + 1];
                    if (tokens[i].spaced)
                        cost += mm.narrowness(static_cast<double>(runs[a].x - runs[a - 1].r));
                    if (cost < best[k][b].cost) best[k][b] = {cost, i, a};
                }
            if (tokens[i].spaced) break;  // a segment never holds white space
        }
    }
    Matching out;
    out.cost = best[t][m].cost;
    if (out.cost == inf) return out;
    for (std::size_t k = t, b = m; k > 0;) {
        const Step& s = best[k][b];
        out.segments.push_back({s.first, k, s.from, b});
        k = s.first, b = s.from;
    }
    std::reverse(out.segments.begin(), out.segments.end());
    return out;
}

// A glyph's width (of weight 1) from the ink: its stretch without the gaps too wide for
// spaces between words, over the text's weight and the spaces standing in it.
double first_unit(const std::vector<Token>& tokens, const std::vector<InkRun>& runs,
                  double height) {
    double ink = static_cast<double>(runs.back().r - runs.front().x), weight = 0;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const auto gap = static_cast<double>(runs[i].x - runs[i - 1].r);
        if (gap > height * kWideGap) ink -= gap;
    }
    for (const Token& tk : tokens) weight += tk.weight + (tk.spaced ? 0.5 : 0);
    return ink / weight;
}

// The narrowest of the `spaces` widest gaps between the runs; 0 for none.
double space_width(const std::vector<InkRun>& runs, std::size_t spaces) {
    if (spaces == 0 || spaces >= runs.size()) return 0;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < runs.size(); ++i)
        gaps.push_back(static_cast<double>(runs[i].x - runs[i - 1].r));
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(spaces - 1),
                     gaps.end(), std::greater<>());
    return gaps[spaces - 1];
}

// The unit that the segments of a matching show.
double shown_unit(const Matching& m, const std::vector<Token>& tokens,
                  const std::vector<InkRun>& runs) {
    double ink = 0, weight = 0;
    for (const Segment& s : m.segments) {
        ink += static_cast<double>(runs[s.to - 1].r - runs[s.from].x);
        for (std::size_t i = s.first; i < s.end; ++i) weight += tokens[i].weight;
    }
    return ink / weight;
}

// Whether every segment's ink is near enough its glyphs' width for the matching to tell.
bool fits(const Matching& m, const std::vector<Token>& tokens, const std::vector<InkRun>& runs,
          const Measures& mm) {
    return std::all_of(m.segments.begin(), m.segments.end(), [&](const Segment& s) {
        double weight = 0;
        for (std::size_t i = s.first; i < s.end; ++i) weight += tokens[i].weight;
        const auto x = static_cast<double>(runs[s.to - 1].r - runs[s.from].x);
        return std::abs(x - mm.unit * weight) <= mm.unit * weight * 0.6 + mm.height;
    });
}

// Characters [first, end) spread evenly over [x, r): the white space of a gap, or the glyphs
// at a line's ends.
void spread(std::vector<InkPlace>& out, std::size_t first, std::size_t end, double x, double r) {
    const double step = (r - x) / static_cast<double>(std::max<std::size_t>(end - first, 1));
    for (std::size_t k = first; k < end; ++k) {
        const double at = x + step * static_cast<double>(k - first);
        out[k] = {at, at + step};
    }
}

std::vector<InkPlace> places_of(const Matching& m, const std::vector<Token>& tokens,
                                const std::vector<InkRun>& runs,
                                const std::vector<LineChar>& text, const LineBox& box) {
    std::vector<InkPlace> out(text.size());
    std::size_t done = 0;  // characters placed so far
    double ink_end = std::min(box.x0, static_cast<double>(runs.front().x));
    for (const Segment& s : m.segments) {
        const std::size_t first = tokens[s.first].first, end = tokens[s.end - 1].end;
        const auto x = static_cast<double>(runs[s.from].x);
        const auto r = static_cast<double>(runs[s.to - 1].r);
        spread(out, done, first, ink_end, x);  // the white space before the segment
        double weight = 0;
        for (std::size_t k = first; k < end; ++k) weight += glyph_weight(text[k].code);
        double at = x;
        for (std::size_t k = first; k < end; ++k) {
            const double next = at + (r - x) * glyph_weight(text[k].code) / weight;
            out[k] = {at, next};
            at = next;
        }
        out[end - 1].r = r;
        done = end, ink_end = r;
    }
    spread(out, done, text.size(), ink_end, std::max(box.x1, ink_end));
    // The ink is read by whole pixels: a glyph in the box's first or last pixel column may
    // reach a fraction past its edge, which the characters keep to.
    for (InkPlace& p : out)
        p = {std::clamp(p.x, box.x0, box.x1), std::clamp(p.r, box.x0, box.x1)};
    return out;
}

}  // namespace

double glyph_weight(char32_t code) {
    static constexpr std::u32string_view thin = U".,:;'`!|";
    if (thin.find(code) != std::u32string_view::npos) return 0.5;
    const bool full_width =
        (code >= 0x3000 && code <= 0x303F) || (code >= 0xFF01 && code <= 0xFF60);
    return script_of(code) == Script::cjk || full_width ? 2 : 1;
}

std::optional<std::vector<InkPlace>> ink_places(const RasterView<const std::uint8_t>& ink,
                                                const LineBox& box,
                                                const std::vector<LineChar>& text) {
    const double height = box.y1 - box.y0;
    if (!(height >= 2) || !(box.x1 > box.x0) || !std::isfinite(box.x0) ||
        !std::isfinite(box.x1))
        return std::nullopt;
    const std::vector<Token> tokens = tokens_of(text);
    if (tokens.empty()) return std::nullopt;
    const std::vector<InkRun> runs = line_runs(ink, box, height);
    const auto words = static_cast<std::size_t>(
        std::count_if(tokens.begin(), tokens.end(), [](const Token& t) { return t.spaced; }) + 1);
    if (runs.size() < words || runs.size() > kMaxRuns) return std::nullopt;
    Measures mm{first_unit(tokens, runs, height), height, space_width(runs, words - 1)};
    if (!(mm.unit > 0)) return std::nullopt;
    Matching best = match(tokens, runs, mm);
    if (best.segments.empty()) return std::nullopt;
    // Once more with the width the first matching shows: the first guess counts the gaps of
    // narrow spaces as ink.
    mm.unit = shown_unit(best, tokens, runs);
    best = match(tokens, runs, mm);
    if (best.segments.empty() || !fits(best, tokens, runs, mm)) return std::nullopt;
    return places_of(best, tokens, runs, text, box);
}

}  // namespace tessarik
