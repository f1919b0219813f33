// Where a text box that runs out of its table cell falls apart.
//
// A run of text is parted only by what a reader sees parting it: a rule drawn on the page
// across its line. The cell grid also holds the separators the analysis draws at text gaps
// and the border it draws around a table, and its cell boundaries run wherever any of those
// do, through group-header bands, notes rows and footnotes that no rule crosses. So a box
// parts only where a drawn rule crosses its line, and only between words: a rule struck
// through a word leaves the word whole, unless the page shows the two sides as separate texts
// (a clip ending a cell's text at the rule, touching the next cell's across it). A glyph a
// clip cuts lies where its visible part does.
//
// The kernels read a run along x. A run set down the page (a sideways table, vertical CJK)
// is read in the transposed frame: its characters `transposed()` and the rules' raster
// `transposed()`, so that rules across it and gaps along it are found the same way.
//
//   auto rules = crossing_rules(drawn, x0, x1, y0, y1);          // rule middles on the line
//   for (std::size_t k : asking_chars(chars, rules)) ...          // ask the page about these
//   rules = apply_shown(chars, shown, cutting, rules).rules;     // what the page shows
//   auto pieces = box_pieces(chars, rules, CharPlaces::own);     // left to right
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/raster.hpp"

namespace tessarik {

// One character of a box, in the coordinates of the rule raster: `blank` for white space,
// `code` its (first) code point, and `separate` when the page shows it in a text of its own,
// apart from the character before it (touching_across).
struct CharSpan {
    double x = 0, y = 0, r = 0, b = 0;
    bool blank = false;
    char32_t code = 0;
    bool separate = false;

    double centre_x() const { return (x + r) / 2; }
    double centre_y() const { return (y + b) / 2; }
    // Whether it has a place: edges set from outside may be NaN or infinite.
    bool placed() const {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(r) && std::isfinite(b);
    }
    CharSpan transposed() const { return {y, x, b, r, blank, code, separate}; }
};

// Whether a run's characters follow one another down (or up) the page rather than across it:
// their centres spread further along y than along x. Characters without a place are left out.
bool runs_down(const std::vector<CharSpan>& chars);

// The middles of the rules of `rules` (any cell not 0) that cross the line of rows [y0, y1]
// between columns x0 and x1: runs of columns set over every row of the line's middle half, no
// wider than the line is high, left to right. A rule that begins below the line's middle or
// ends above it (a stub reaching into a row, a rule of the rows below a band) does not cross
// it, nor does a bar wider than the line is high (a filled band behind it). What lies outside
// the raster is unknown: the rows and columns inside it decide.
template <class T>
std::vector<double> crossing_rules(const RasterView<T>& rules, double x0, double x1, double y0,
                                   double y1) {
    std::vector<double> out;
    const double quarter = (y1 - y0) / 4;
    const double top = std::floor(y0 + quarter), bottom = std::ceil(y1 - quarter);
    if (!(top < bottom) || !(x0 <= x1)) return out;  // NaN edges name no rows
    auto clamp = [](double v, std::ptrdiff_t hi) {
        return static_cast<std::ptrdiff_t>(std::clamp(v, 0.0, static_cast<double>(hi)));
    };
    const std::ptrdiff_t first_row = clamp(top, rules.rows());
    const std::ptrdiff_t end_row = clamp(bottom, rules.rows());
    const std::ptrdiff_t first_col = clamp(std::floor(x0), rules.cols());
    const std::ptrdiff_t end_col = clamp(std::floor(x1) + 1, rules.cols());
    if (first_row >= end_row) return out;
    auto crosses = [&](std::ptrdiff_t c) {
        for (std::ptrdiff_t y = first_row; y < end_row; ++y)
            if (rules(y, c) == T{}) return false;
        return true;
    };
    // Runs reaching out of [x0, x1] are measured whole, so that a bar is never taken for a rule
    // by the part of it in range.
    std::ptrdiff_t c = first_col;
    if (c < end_col && crosses(c))
        while (c > 0 && crosses(c - 1)) --c;
    while (c < end_col) {
        if (!crosses(c)) {
            ++c;
            continue;
        }
        std::ptrdiff_t last = c;
        while (last + 1 < rules.cols() && crosses(last + 1)) ++last;
        // Column c covers [c, c + 1): a rule over columns c .. last has its middle here.
        const double middle = static_cast<double>(c + last + 1) / 2;
        if (static_cast<double>(last - c + 1) <= y1 - y0 && x0 <= middle && middle <= x1)
            out.push_back(middle);
        c = last + 1;
    }
    return out;
}

// The scripts whose change marks a word boundary on a line read without spaces.
enum class Script { cjk, latin, digit, other };

// A character's script: ideographs, kana and hangul are CJK (the CJK punctuation between them
// is none), full-width letters and digits count as Latin letters and digits.
Script script_of(char32_t c);

// How well a box's characters know their places: their own boxes (a PDF's glyphs), or an
// estimate (an OCR line's characters, placed on the line's ink where the image showed it
// (ink_places), else sharing its width evenly, whatever their glyphs).
enum class CharPlaces { own, estimated };

// A piece of a box: its characters [first, end), and the stretch of the line it lies on.
struct BoxPiece {
    std::size_t first = 0, end = 0;
    double x = 0, r = 0;
    double centre_x() const { return (x + r) / 2; }
    friend bool operator==(const BoxPiece&, const BoxPiece&) = default;
};

// The neighbouring characters (the one before, the one after) that touch with a rule between
// their centres: whether the box parts there depends on whether the page shows them as one
// text (the after one's `separate`).
std::vector<std::pair<std::size_t, std::size_t>> touching_across(
    const std::vector<CharSpan>& chars, const std::vector<double>& rules);

// What the page tells of a character of a run (text_operations): the text operation that shows
// it (-1 where none is known), the number of characters that operation shows, and the stretch
// of the line its clip shows, where the page clips it.
struct ShownChar {
    std::int64_t operation = -1;
    std::size_t operation_chars = 0;
    std::optional<std::pair<double, double>> clip;  // [from, to]
};

// The characters whose showing decides where a run parts at its rules: both of each touching
// pair across a rule (touching_across), each glyph a rule runs through, and the characters that
// face such a glyph; in order. None in a run with neither, which parts as its glyphs say.
std::vector<std::size_t> asking_chars(const std::vector<CharSpan>& chars,
                                      const std::vector<double>& rules);

// A stretch of a run's line a clip shows, [from, to].
using ClipSpan = std::pair<double, double>;

// A run's line as the page shows it (apply_shown): its rules, and whether a glyph was cut.
struct ShownLine {
    std::vector<double> rules;
    bool cut = false;
};

// Applies what the page shows of the characters of a run (`shown`, one entry each, unknown for
// the characters not asked) and the clips the page sets across the run's line that cut glyphs
// (`cutting`), to the characters and the drawn rules across the line (`rules`):
// - A glyph its clip cuts shows only its part inside the clip, which is where it lies.
// - A rule within a raster cell of the edge of a clip that cuts glyphs lies at that edge: the
//   raster places a rule to the whole cell, the clip ends the cell's text to the point, and a
//   sliver of a glyph lies on the side of the rule that it shows on.
// - A character becomes `separate` from the touching one before it across a rule where the
//   page shows them as separate texts: a clip ends the cell of either before the other (the
//   clip of either, or one that cuts a glyph there, holds one of the two and not the other),
//   however many characters their operations show; or different operations show them, each
//   more than one character (some producers set every glyph of a word on its own, and a rule
//   struck through such a word leaves it whole).
ShownLine apply_shown(std::vector<CharSpan>& chars, const std::vector<ShownChar>& shown,
                      const std::vector<ClipSpan>& cutting, const std::vector<double>& rules);

// The pieces of a box parted at the drawn rules `rules` (crossing_rules) that cross its line,
// left to right; one piece when nothing parts it, none for a box without characters.
//
// With their own places, characters that touch (the gap between them under a quarter of the
// taller one's height, and no white space between) are one word, unless the page shows them
// as separate texts (`separate`); the box parts between two words where a rule runs between
// their facing characters' centres, whichever way the characters are listed. A character
// without a place stands with its word (with the one before it where no white space parts
// them). A piece lies where its text does.
//
// With estimated places the gaps between characters are no measure of words, and the box parts
// at word boundaries: a run of white space, or a change of script from CJK or Latin letters to
// another (CJK, Latin letters, digits) between two runs of at least two characters each:
// "营业收入1234.5" parts, while "r1c0", "2023年" or "1234.5万元" (a number with its unit) does
// not. Each rule takes a boundary of its own, in the rules' order, the boundaries together
// lying as near as they can to the rules; a boundary lies over the gap between the text on
// either side, and a rule running through that gap lies on it. A rule left without one where
// others took them all lies in the gap of the nearer of its neighbours' (the cells between
// hold nothing); in a box without any boundary (a CJK line, whose glyphs are even) each rule
// parts between the characters whose centres lie on either side of it. The estimate lists the
// characters left to right. A piece lies between the rules that part it (the box's text ends
// outside them), which the estimated places of its characters may not: on an even share a wide
// gap between the texts of two cells reads as one space's width.
//
// White space goes with the piece before it; rules beyond the outer characters' centres part
// nothing. A piece without text lies nowhere (NaN).
std::vector<BoxPiece> box_pieces(const std::vector<CharSpan>& chars,
                                 const std::vector<double>& rules, CharPlaces places);

}  // namespace tessarik
