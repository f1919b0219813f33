#include "imagelayout/ink_places.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas.hpp"

namespace tessarik {
namespace {

using testing::Canvas;

// A line on rows 20 .. 50 of a page 70 rows high; its glyphs fill rows 24 .. 46.
constexpr double kTop = 20, kBottom = 50;
constexpr std::ptrdiff_t kGlyphTop = 24, kGlyphBottom = 46;
constexpr std::ptrdiff_t kDigit = 10, kTracking = 3, kSpace = 9;

std::vector<LineChar> line_text(const std::u32string& text) {
    std::vector<LineChar> out;
    for (char32_t c : text) out.push_back({c, c == U' '});
    return out;
}

// Sets `text` from column x as glyphs the width their weight gives (a digit's 10 columns),
// each an outline so that its inside stays white; returns the column after it.
std::ptrdiff_t set_text(Canvas<std::uint8_t>& ink, std::ptrdiff_t x, const std::u32string& text) {
    for (char32_t c : text) {
        if (c == U' ') {
            x += kSpace;
            continue;
        }
        const auto w = static_cast<std::ptrdiff_t>(glyph_weight(c) * kDigit);
        ink.block(kGlyphTop, x, kGlyphBottom, x + 2).block(kGlyphTop, x + w - 2, kGlyphBottom,
                                                          x + w);
        ink.block(kGlyphTop, x, kGlyphTop + 2, x + w).block(kGlyphBottom - 2, x, kGlyphBottom,
                                                            x + w);
        x += w + kTracking;
    }
    return x - kTracking;
}

std::optional<std::vector<InkPlace>> places(const Canvas<std::uint8_t>& ink, double x0, double x1,
                                            const std::u32string& text) {
    const RasterView<const std::uint8_t> view(ink.data.data(), ink.rows, ink.cols);
    return ink_places(view, {x0, kTop, x1, kBottom}, line_text(text));
}

// A row read as one line: a label, a wide gap with a column rule in it, and a value.
struct Row {
    std::string name;
    std::u32string label, value;
    std::u32string read;  // what the engine wrote for the whole row
};

class WideGapRow : public ::testing::TestWithParam<Row> {};

TEST_P(WideGapRow, TheValueLiesOnItsInkPastTheRule) {
    const Row& row = GetParam();
    Canvas<std::uint8_t> ink(70, 800);
    const std::ptrdiff_t label_end = set_text(ink, 10, row.label);
    ink.vline(400);  // the column rule runs from the page's top to its bottom
    const std::ptrdiff_t value_x = 600;
    const std::ptrdiff_t value_end = set_text(ink, value_x, row.value);
    const auto got = places(ink, 10, static_cast<double>(value_end), row.read);
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->size(), row.read.size());
    const std::size_t value_first = row.read.size() - row.value.size();
    EXPECT_DOUBLE_EQ((*got)[value_first].x, static_cast<double>(value_x));
    EXPECT_DOUBLE_EQ(got->back().r, static_cast<double>(value_end));
    // The label's last glyph ends at its ink, before the rule.
    const std::size_t label_last = row.label.size() - 1;
    EXPECT_DOUBLE_EQ((*got)[label_last].r, static_cast<double>(label_end));
    for (std::size_t k = 0; k + 1 < got->size(); ++k) EXPECT_LE((*got)[k].r, (*got)[k + 1].x);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WideGapRow,
    ::testing::Values(
        Row{"LatinWideGap", U"Other operating income", U"12.5", U"Other operating income 12.5"},
        Row{"DigitGroups", U"Net profit", U"1 234 567", U"Net profit 1 234 567"},
        Row{"CjkSpaced", U"营业外收入", U"1234.5", U"营业外收入 1234.5"},
        Row{"CjkUnspaced", U"营业外收入", U"1234.5", U"营业外收入1234.5"},
        Row{"LatinUnspaced", U"Revenue", U"12.5", U"Revenue12.5"}),
    [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

// In a table's first or last row the column rule ends at the table's top or bottom rule,
// which may lie closer to the line than a rule's reach: it still runs past the line on one
// side, and is no glyph of it.
TEST(InkPlaces, AColumnRuleEndingAtARowRuleNextToTheLineIsNoInk) {
    const std::ptrdiff_t extents[][2] = {{0, kGlyphBottom + 6}, {kGlyphTop - 6, 70}};
    for (const auto& [top, bottom] : extents) {
        Canvas<std::uint8_t> ink(70, 800);
        const std::ptrdiff_t label_end = set_text(ink, 10, U"Net profit");
        ink.block(top, 400, bottom, 402);
        const std::ptrdiff_t value_end = set_text(ink, 600, U"1 234 567");
        const auto got =
            places(ink, 10, static_cast<double>(value_end), U"Net profit 1 234 567");
        ASSERT_TRUE(got.has_value()) << top;
        EXPECT_DOUBLE_EQ((*got)[9].r, static_cast<double>(label_end)) << top;
        EXPECT_DOUBLE_EQ((*got)[11].x, 600) << top;
    }
}

TEST(InkPlaces, WhiteSpaceFillsTheGapsAndGlyphsTheirInk) {
    Canvas<std::uint8_t> ink(70, 300);
    set_text(ink, 10, U"ab");         // 10 .. 33
    set_text(ink, 33 + kSpace, U"c");  // 42 .. 52
    const auto got = places(ink, 10, 52, U"ab c");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (std::vector<InkPlace>{{10, 21.5}, {21.5, 33}, {33, 42}, {42, 52}}));
}

TEST(InkPlaces, WhiteSpaceTakesTheWideGapThoughTheWidthsSayOtherwise) {
    // "lil iWWW" in a proportional font: thin strokes, then a thin 'i' and wide glyphs. By the
    // glyphs' weights alone the first word would reach over the 'i' of the second, to the
    // narrow gap after it; the space between the words is far wider than that gap.
    Canvas<std::uint8_t> ink(70, 300);
    const std::ptrdiff_t strokes[][2] = {{10, 13}, {17, 20}, {24, 27},  // lil
                                         {57, 60}, {65, 85}, {89, 109}, {113, 133}};
    for (const auto& [x, r] : strokes) ink.block(kGlyphTop, x, kGlyphBottom, r);
    const auto got = places(ink, 10, 133, U"lil iWWW");
    ASSERT_TRUE(got.has_value());
    EXPECT_DOUBLE_EQ((*got)[2].r, 27);
    EXPECT_EQ((*got)[3], (InkPlace{27, 57}));
    EXPECT_DOUBLE_EQ((*got)[4].x, 57);
}

TEST(InkPlaces, CjkGlyphsTakeTwiceADigitsShare) {
    Canvas<std::uint8_t> ink(70, 300);
    const std::ptrdiff_t end = set_text(ink, 10, U"合1");  // 合 10 .. 30, 1 33 .. 43
    const auto got = places(ink, 10, static_cast<double>(end), U"合1");
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR((*got)[0].r - (*got)[0].x, 2 * ((*got)[1].r - (*got)[1].x), 1e-9);
}

TEST(InkPlaces, LeadingAndTrailingWhiteSpaceLiesBesideTheInk) {
    Canvas<std::uint8_t> ink(70, 300);
    set_text(ink, 40, U"ab");  // 40 .. 63
    const auto got = places(ink, 20, 83, U" ab ");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->front(), (InkPlace{20, 40}));
    EXPECT_EQ(got->back(), (InkPlace{63, 83}));
}

TEST(InkPlaces, CharactersStayInsideTheirBox) {
    // The engine's box begins and ends inside the first and last pixel columns of the ink.
    Canvas<std::uint8_t> ink(70, 300);
    set_text(ink, 10, U"ab");  // 10 .. 33
    const auto got = places(ink, 10.5, 32.25, U"ab");
    ASSERT_TRUE(got.has_value());
    EXPECT_DOUBLE_EQ(got->front().x, 10.5);
    EXPECT_DOUBLE_EQ(got->back().r, 32.25);
}

TEST(InkPlaces, RulesAndSpecksAreNoInk) {
    Canvas<std::uint8_t> ink(70, 300);
    ink.vline(5).vline(100);
    ink.block(30, 90, 31, 92);  // a speck of two pixels
    set_text(ink, 20, U"ab");   // 20 .. 43
    const auto got = places(ink, 0, 120, U"ab");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (std::vector<InkPlace>{{20, 31.5}, {31.5, 43}}));
}

struct Unmatched {
    std::string name;
    std::u32string drawn, read;
    double top = kTop, bottom = kBottom;
    std::ptrdiff_t blot = 0;  // the width of a blot of ink after the text (a stamp)
};

class InkThatDoesNotMatch : public ::testing::TestWithParam<Unmatched> {};

TEST_P(InkThatDoesNotMatch, GivesNoPlaces) {
    const Unmatched& c = GetParam();
    Canvas<std::uint8_t> ink(70, 300);
    std::ptrdiff_t end = set_text(ink, 10, c.drawn);
    if (c.blot > 0) {
        ink.block(kGlyphTop, end + 20, kGlyphBottom, end + 20 + c.blot);
        end += 20 + c.blot;
    }
    const RasterView<const std::uint8_t> view(ink.data.data(), ink.rows, ink.cols);
    EXPECT_FALSE(ink_places(view, {10, c.top, std::max(static_cast<double>(end), 60.0), c.bottom},
                            line_text(c.read)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InkThatDoesNotMatch,
    ::testing::Values(Unmatched{"NoInk", U"", U"ab"},
                      Unmatched{"FewerStretchesThanWords", U"ab", U"a b c"},
                      Unmatched{"WidthsNoMatchingFits", U"a", U"a b", kTop, kBottom, 200},
                      Unmatched{"OnlyWhiteSpace", U"ab", U"  "},
                      Unmatched{"NoHeight", U"ab", U"ab", kTop, kTop + 1},
                      Unmatched{"NaNEdges", U"ab", U"ab", std::nan(""), kBottom}),
    [](const ::testing::TestParamInfo<Unmatched>& c) { return c.param.name; });

TEST(InkPlaces, ABoxOutsideTheRasterGivesNoPlaces) {
    Canvas<std::uint8_t> ink(70, 300);
    set_text(ink, 10, U"ab");
    const RasterView<const std::uint8_t> view(ink.data.data(), ink.rows, ink.cols);
    EXPECT_FALSE(ink_places(view, {400, kTop, 500, kBottom}, line_text(U"ab")));
    EXPECT_FALSE(ink_places(view, {10, 200, 60, 230}, line_text(U"ab")));
}

}  // namespace
}  // namespace tessarik
