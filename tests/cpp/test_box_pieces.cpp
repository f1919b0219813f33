#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "canvas.hpp"
#include "tables/box_pieces.hpp"

namespace tessarik {
namespace {

using testing::Canvas;

// A line of text set from x, each character `w` wide and 10 high, spaces blank.
std::vector<CharSpan> line(const std::string& text, double x, double w = 6) {
    std::vector<CharSpan> out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const double left = x + static_cast<double>(k) * w;
        out.push_back({left, 0, left + w, 10, text[k] == ' '});
    }
    return out;
}

TEST(CrossingRules, OnlyRulesThroughTheLinesMiddleHalf) {
    Canvas<> rules(40, 100);
    rules.block(0, 10, 40, 12);   // through the whole window: middle 11
    rules.block(25, 30, 40, 31);  // begins below the line's middle
    rules.block(0, 50, 15, 51);   // ends above its bottom quarter
    rules.block(12, 70, 18, 72);  // just the middle half: middle 71
    rules.block(0, 80, 40, 83);   // a rule three columns thick: middle 81.5
    // The line runs over rows 10 to 20; its middle half is rows 12 to 17.
    EXPECT_EQ(crossing_rules(rules.view(), 0, 99, 10, 20), (std::vector<double>{11, 71, 81.5}));
    // Only rules whose middle lies in range count.
    EXPECT_EQ(crossing_rules(rules.view(), 20, 75, 10, 20), (std::vector<double>{71}));
    // A line past the raster's edge, or of no height, crosses nothing known.
    EXPECT_TRUE(crossing_rules(rules.view(), 0, 99, 50, 60).empty());
    EXPECT_TRUE(crossing_rules(rules.view(), 0, 99, 15, 15).empty());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(crossing_rules(rules.view(), nan, 99, 10, 20).empty());
    EXPECT_TRUE(crossing_rules(rules.view(), 0, 99, nan, 20).empty());
}

TEST(CrossingRules, ABarWiderThanTheLineIsHighIsNoRule) {
    Canvas<> rules(40, 100);
    rules.block(5, 20, 25, 60);  // a filled band behind the line
    EXPECT_TRUE(crossing_rules(rules.view(), 0, 99, 10, 20).empty());
    // Measured whole even where only a part of it lies in range.
    EXPECT_TRUE(crossing_rules(rules.view(), 50, 55, 10, 20).empty());
    rules.block(0, 90, 40, 100);  // ten columns, as high as the line: a rule
    EXPECT_EQ(crossing_rules(rules.view(), 0, 99, 10, 20), (std::vector<double>{95}));
}

// A line of text set from x, each character `w` wide and 10 high, spaces blank, with code
// points.
std::vector<CharSpan> line(const std::u32string& text, double x, double w = 6) {
    std::vector<CharSpan> out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const double left = x + static_cast<double>(k) * w;
        out.push_back({left, 0, left + w, 10, text[k] == U' ', text[k]});
    }
    return out;
}

// The first character of each piece.
std::vector<std::size_t> starts(const std::vector<BoxPiece>& pieces) {
    std::vector<std::size_t> out;
    for (const BoxPiece& p : pieces) out.push_back(p.first);
    return out;
}

struct OwnCase {
    const char* name;
    std::vector<CharSpan> chars;
    std::vector<double> rules;
    std::vector<std::size_t> starts;
};

TEST(BoxPieces, OwnPlacesPartOnlyAtGapsBetweenWords) {
    // Characters 6 wide and 10 high: "ab  cd" has a at 0..6, b 6..12, c 24..30, d 30..36.
    std::vector<CharSpan> gapless = line("abcd", 0);
    gapless[2].x += 2, gapless[2].r += 2, gapless[3].x += 2, gapless[3].r += 2;  // 2 < 10 / 4
    std::vector<CharSpan> gapped = line("abcd", 0);
    gapped[2].x += 3, gapped[2].r += 3, gapped[3].x += 3, gapped[3].r += 3;  // 3 >= 10 / 4
    // The same characters listed right to left.
    const std::vector<CharSpan> rtl(gapped.rbegin(), gapped.rend());
    const std::vector<CharSpan> rtl_gapless(gapless.rbegin(), gapless.rend());
    const OwnCase cases[] = {
        {"rule in the white space", line("ab  cd", 0), {18}, {0, 4}},
        {"rule through a word", line("ab  cd", 0), {5}, {0}},
        {"rules past the outer centres", line("ab  cd", 0), {2, 34}, {0}},
        {"no rule", line("ab  cd", 0), {}, {0}},
        {"characters that touch", gapless, {13}, {0}},
        {"a gap without white space", gapped, {13.5}, {0, 2}},
        {"three cells", line("a b c", 0), {9, 21}, {0, 2, 4}},
        {"two rules in one gap", line("a b", 0), {8, 10}, {0, 2}},
        {"leading white space", line(" a b", 0), {15}, {0, 3}},
        {"listed from the right", rtl, {13.5}, {0, 2}},
        {"right to left, touching", rtl_gapless, {13}, {0}},
    };
    for (const OwnCase& c : cases)
        EXPECT_EQ(starts(box_pieces(c.chars, c.rules, CharPlaces::own)), c.starts) << c.name;
    // Each piece lies where its text does, white space left out.
    EXPECT_EQ(box_pieces(line("ab  cd ", 0), {18}, CharPlaces::own),
              (std::vector<BoxPiece>{{0, 4, 0, 12}, {4, 7, 24, 36}}));
    EXPECT_TRUE(box_pieces({}, {9}, CharPlaces::own).empty());
}

TEST(BoxPieces, EstimatedPlacesPartAtTheNearestWhiteSpace) {
    // "r0c0 r0c1 r0c2", 14 characters 6 wide: the spaces' centres lie at 27 and 57.
    const std::vector<CharSpan> row = line("r0c0 r0c1 r0c2", 0);
    // Rules at 40 and 50 fall inside words by the estimate: the spaces part the box, and each
    // piece lies between the rules that part it.
    EXPECT_EQ(box_pieces(row, {40, 50}, CharPlaces::estimated),
              (std::vector<BoxPiece>{{0, 5, 0, 40}, {5, 10, 40, 50}, {10, 14, 50, 84}}));
    // Each rule takes a space of its own, though both lie nearest the first.
    EXPECT_EQ(box_pieces(row, {25, 30}, CharPlaces::estimated),
              (std::vector<BoxPiece>{{0, 5, 0, 25}, {5, 10, 25, 30}, {10, 14, 30, 84}}));
    // Two rules and one space: the rule left without one lies in the same gap (the cells
    // between hold nothing), so the piece before ends at the first and the piece after begins
    // at the last.
    EXPECT_EQ(box_pieces(line("r1c0 r1c2", 0), {25, 45}, CharPlaces::estimated),
              (std::vector<BoxPiece>{{0, 5, 0, 25}, {5, 9, 45, 54}}));
    // The same box by its own places would stay whole: the rules cross its words.
    EXPECT_EQ(starts(box_pieces(row, {40, 50}, CharPlaces::own)), (std::vector<std::size_t>{0}));
    // Without white space (a CJK line) it parts between the centres on either side.
    EXPECT_EQ(starts(box_pieces(line("abcdef", 0), {17, 30}, CharPlaces::estimated)),
              (std::vector<std::size_t>{0, 3, 5}));
    // White space at the ends parts nothing; rules beyond the outer centres neither.
    EXPECT_EQ(starts(box_pieces(line(" ab ", 0), {12}, CharPlaces::estimated)),
              (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(starts(box_pieces(line("ab", 0), {1, 11}, CharPlaces::estimated)),
              (std::vector<std::size_t>{0}));
    EXPECT_EQ(starts(box_pieces(line("   ", 0), {9}, CharPlaces::estimated)),
              (std::vector<std::size_t>{0}));
}

TEST(BoxPieces, EstimatedPlacesPartAtWordBoundariesOneRuleEach) {
    struct Case {
        const char* name;
        std::u32string text;
        std::vector<double> rules;
        std::vector<std::size_t> starts;
    };
    // Characters 6 wide from 0; rules between the cells the texts stand in.
    const Case cases[] = {
        // A change of script is a boundary; the space nearer the first rule goes to the
        // second, whose only boundary it is.
        {"CJK then digits", U"营业收入1234.5 5678.9", {40, 70}, {0, 4, 11}},
        {"letters then digits", U"Revenue1234.5 5678.9", {45, 75}, {0, 7, 14}},
        // A sign or an opening bracket goes with the number after it.
        {"a sign leads the number", U"净利润-12.5 3", {20, 50}, {0, 3, 9}},
        {"a bracket leads", U"收入(12) 3", {14, 40}, {0, 2, 7}},
        // Runs of one character are no word of their own: "r1c0" and "2023年" stay whole,
        // though the rule lies nearer a change of script inside them.
        {"labels", U"r1c0 r1c2", {25, 45}, {0, 5}},
        {"a year", U"2023年 营业", {14}, {0, 6}},
        // A number keeps its unit or suffix: across an empty cell the space serves both rules.
        {"a number's unit", U"营业收入 1234.5万元", {27, 60}, {0, 5}},
        {"a number's suffix", U"Revenue 12.5bn", {27, 60}, {0, 8}},
        {"spaces first by distance", U"ab cd ef", {16, 34}, {0, 3, 6}},
        // No boundary at all: between the characters on either side of each rule.
        {"one script, no space", U"营业收入合计", {17}, {0, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(starts(box_pieces(line(c.text, 0), c.rules, CharPlaces::estimated)), c.starts)
            << c.name;
}

TEST(BoxPieces, ARuleThroughTheGapOfABoundaryTakesIt) {
    // Places read from the line's ink: "ab 1 23" whose first space spans a wide gap (12 .. 100)
    // and whose second is narrow (106 .. 112). A rule at 90 lies nearer the middle of the
    // narrow space than that of the wide one, but runs through the wide one.
    std::vector<CharSpan> chars = line("ab 1 23", 0);
    chars[2].r = 100;
    for (std::size_t k = 3; k < chars.size(); ++k) chars[k].x += 82, chars[k].r += 82;
    EXPECT_EQ(box_pieces(chars, {90}, CharPlaces::estimated),
              (std::vector<BoxPiece>{{0, 3, 0, 90}, {3, 7, 90, 124}}));
    // A change of script where the engine wrote no space lies over the gap before it as well.
    std::vector<CharSpan> unspaced = line(U"ab12 cd", 0);
    for (std::size_t k = 2; k < unspaced.size(); ++k) unspaced[k].x += 88, unspaced[k].r += 88;
    EXPECT_EQ(starts(box_pieces(unspaced, {30}, CharPlaces::estimated)),
              (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(starts(box_pieces(unspaced, {30, 107}, CharPlaces::estimated)),
              (std::vector<std::size_t>{0, 2, 5}));
}

TEST(BoxPieces, ASeparateTextPartsWhereItTouches) {
    // "abcd" whose characters touch, a rule between b and c.
    std::vector<CharSpan> chars = line("abcd", 0);
    EXPECT_EQ(starts(box_pieces(chars, {12}, CharPlaces::own)), (std::vector<std::size_t>{0}));
    chars[2].separate = true;
    EXPECT_EQ(starts(box_pieces(chars, {12}, CharPlaces::own)),
              (std::vector<std::size_t>{0, 2}));
    // Without a rule between them, a separate text parts nothing.
    EXPECT_EQ(starts(box_pieces(chars, {7}, CharPlaces::own)), (std::vector<std::size_t>{0}));
}

TEST(BoxPieces, TouchingAcrossNamesThePairsWhoseTextsDecide) {
    using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(touching_across(line("abcd", 0), {12}), (Pairs{{1, 2}}));
    EXPECT_EQ(touching_across(line("abcdef", 0), {12, 24}), (Pairs{{1, 2}, {3, 4}}));
    EXPECT_EQ(touching_across(line("abc", 0), {6, 12}), (Pairs{{0, 1}, {1, 2}}));
    EXPECT_TRUE(touching_across(line("ab cd", 0), {15}).empty());  // a word gap parts anyway
    EXPECT_TRUE(touching_across(line("abcd", 0), {}).empty());
}

TEST(ShownByThePage, OnlyTextAtARuleAsksThePage) {
    using Indices = std::vector<std::size_t>;
    // "abcd", glyphs 6 wide from 0: a rule between b and c, through c, through a; none.
    EXPECT_EQ(asking_chars(line("abcd", 0), {12}), (Indices{1, 2}));
    EXPECT_EQ(asking_chars(line("abcd", 0), {14}), (Indices{1, 2, 3}));  // c and its neighbours
    EXPECT_EQ(asking_chars(line("ab cd", 0), {2}), (Indices{0, 1}));      // no pair: a crossed
    EXPECT_EQ(asking_chars(line("a", 0), {2}), (Indices{0}));
    EXPECT_TRUE(asking_chars(line("ab cd", 0), {15}).empty());  // a rule in a word gap
    EXPECT_TRUE(asking_chars(line("abcd", 0), {}).empty());
}

// What the page shows of each character: operations (their sizes) and clips.
std::vector<ShownChar> shown_as(const std::vector<std::int64_t>& operations,
                                const std::vector<std::size_t>& sizes,
                                const std::vector<std::optional<ClipSpan>>& clips) {
    std::vector<ShownChar> out;
    for (std::size_t k = 0; k < operations.size(); ++k)
        out.push_back({operations[k], sizes[k], clips[k]});
    return out;
}

TEST(ShownByThePage, AClippedGlyphLiesWhereItShows) {
    // "abcd", a rule at 13 through c (12 to 18, its centre past the rule), which a clip ending
    // at the rule cuts: 1 of its 6 units shows, left of the rule; d, the next cell's text,
    // begins half a unit past the rule, where c's hidden part lies, and parts from it.
    const ClipSpan cell{0, 13};
    std::vector<CharSpan> chars = line("abcd", 0);
    chars[3].x = 13.5;
    EXPECT_EQ(starts(box_pieces(chars, {13}, CharPlaces::own)), (std::vector<std::size_t>{0}));
    const ShownLine shown =
        apply_shown(chars, shown_as({1, 1, 2, 3}, {2, 2, 1, 1}, {cell, cell, cell, {}}), {}, {13});
    EXPECT_TRUE(shown.cut);
    EXPECT_EQ(shown.rules, (std::vector<double>{13}));
    EXPECT_EQ(chars[2].x, 12);
    EXPECT_EQ(chars[2].r, 13);
    EXPECT_TRUE(chars[3].separate);
    const auto pieces = box_pieces(chars, {13}, CharPlaces::own);
    EXPECT_EQ(starts(pieces), (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(pieces[0].r, 13);
    // The raster places the rule to the whole cell, here 0.6 units inside the clip, between
    // the visible part of c and b: the rule lies at the clip's edge, and c stays with b.
    chars = line("abcd", 0);
    chars[3].x = 13.5;
    const auto sliver = shown_as({1, 1, 2, 3}, {2, 2, 1, 1}, {cell, cell, cell, {}});
    const ShownLine snapped = apply_shown(chars, sliver, {}, {12.4});
    EXPECT_EQ(snapped.rules, (std::vector<double>{13}));
    EXPECT_EQ(starts(box_pieces(chars, snapped.rules, CharPlaces::own)),
              (std::vector<std::size_t>{0, 3}));
    // A clip holding the glyph whole cuts nothing.
    chars = line("abcd", 0);
    const auto whole = shown_as({1, 1, 1, 1}, {4, 4, 4, 4}, {{}, {}, ClipSpan{0, 30}, {}});
    EXPECT_FALSE(apply_shown(chars, whole, {}, {13}).cut);
    EXPECT_EQ(chars[2].x, 12);
    EXPECT_EQ(chars[2].r, 18);
}

TEST(ShownByThePage, AClipEndingACellPartsWhateverItsOperationsShow) {
    // "abcd", a rule between b and c, which touch.
    struct Case {
        const char* name;
        std::vector<ShownChar> shown;
        std::vector<ClipSpan> cutting;
        bool separate;
    };
    const std::optional<ClipSpan> left = ClipSpan{0, 12}, right = ClipSpan{12, 40};
    const std::optional<ClipSpan> none, both = ClipSpan{0, 40};
    const Case cases[] = {
        {"one glyph each, no clip",
         shown_as({1, 2, 3, 4}, {1, 1, 1, 1}, {none, none, none, none}), {}, false},
        {"one text each side", shown_as({1, 1, 2, 2}, {2, 2, 2, 2}, {none, none, none, none}), {},
         true},
        {"a one-glyph value after a clipped cell",
         shown_as({1, 1, 2, 3}, {2, 2, 1, 1}, {left, left, none, none}), {}, true},
        {"a clipped one-glyph value",
         shown_as({1, 2, 3, 4}, {1, 1, 1, 1}, {none, none, right, none}), {}, true},
        {"a clip holding both", shown_as({1, 2, 3, 4}, {1, 1, 1, 1}, {both, both, both, both}), {},
         false},
        {"a hidden glyph's clip ends the cell",
         shown_as({1, 1, 3, 3}, {1, 1, 1, 1}, {none, none, none, none}), {{0, 12}}, true},
        {"a cutting clip holding both",
         shown_as({1, 2, 3, 4}, {1, 1, 1, 1}, {none, none, none, none}), {{0, 40}}, false},
        {"nothing known", std::vector<ShownChar>(4), {}, false},
    };
    for (const Case& c : cases) {
        std::vector<CharSpan> chars = line("abcd", 0);
        EXPECT_FALSE(apply_shown(chars, c.shown, c.cutting, {12}).cut) << c.name;
        EXPECT_EQ(chars[2].separate, c.separate) << c.name;
        EXPECT_FALSE(chars[1].separate || chars[3].separate) << c.name;
    }
}

TEST(BoxPieces, ACharacterWithoutAPlaceStandsWithItsWord) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<CharSpan> chars = line("ab cd", 0);
    chars[1].x = chars[1].r = nan;  // 'b', facing the gap
    EXPECT_EQ(starts(box_pieces(chars, {15}, CharPlaces::own)), (std::vector<std::size_t>{0, 3}));
    chars = line("ab cd", 0);
    chars[3].y = nan;  // 'c', after the gap
    EXPECT_EQ(starts(box_pieces(chars, {15}, CharPlaces::own)), (std::vector<std::size_t>{0, 3}));
    chars = line("ab cd", 0);
    chars[3].x = nan;
    EXPECT_EQ(starts(box_pieces(chars, {15}, CharPlaces::estimated)),
              (std::vector<std::size_t>{0, 3}));
}

TEST(RunsDown, TheAxisTheCentresSpreadAlong) {
    std::vector<CharSpan> across = line("abc", 0);
    EXPECT_FALSE(runs_down(across));
    std::vector<CharSpan> down;
    for (const CharSpan& c : across) down.push_back(c.transposed());
    EXPECT_TRUE(runs_down(down));
    down[0].x = std::numeric_limits<double>::quiet_NaN();  // left out
    EXPECT_TRUE(runs_down(down));
    EXPECT_FALSE(runs_down({}));
}

TEST(CrossingRules, RulesAcrossARunSetDownThePage) {
    // A run down column 10..20 of the raster, rows 0..99; a rule across it at row 40.
    Canvas<> rules(100, 40);
    rules.block(40, 0, 42, 40);
    EXPECT_EQ(crossing_rules(rules.view().transposed(), 0, 99, 10, 20), (std::vector<double>{41}));
    EXPECT_TRUE(crossing_rules(rules.view(), 0, 39, 10, 20).empty());
}

}  // namespace
}  // namespace tessarik
