#include "tables/profiles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "canvas.hpp"

namespace tessarik {
namespace {

using testing::Canvas;
using I64 = std::vector<std::int64_t>;

struct SectionCase {
    I64 shadow;
    double gap, shadow_gap;
    Sections expected;
};

TEST(GetSections, CasesOfThresholdAndGap) {
    const SectionCase cases[] = {
        {{}, 3, 10, {}},                                           // empty: no section at all
        {{0, 0, 0}, 3, 10, {{}}},                                  // nothing selected: one empty
        {{0, 0, 0, 9, 9, 9, 0, 0, 0, 9, 9}, 3, 10, {{3, 4, 5}, {9, 10}}},
        {{0, 0, 0, 9, 9, 9, 0, 0, 0, 9, 9}, 4, 10, {{3, 4, 5, 9, 10}}},
        {{2, 3, 15}, 1, 10, {{1, 2}}},      // peak 15: threshold 2, equal is not above
        {{5, 6, 50}, 1, 10, {{1, 2}}},      // peak 50: threshold 5
        {{10, 11, 200}, 1, 10, {{1, 2}}},   // peak 200: capped at shadow_gap 10
        {{3, 4, 30}, 1, 3, {{1, 2}}},       // shadow_gap 3 caps a peak of 30
        {{0, 0, 9, 9, 0, 9}, 2, 10, {{2, 3, 5}}},  // sections need not be contiguous
        {{9, 9, 0, 9}, 1, 10, {{0, 1}, {3}}},      // gap 1: one blank position separates
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get_sections(std::span<const std::int64_t>(c.shadow), c.gap, c.shadow_gap),
                  c.expected)
            << "gap " << c.gap << " shadow_gap " << c.shadow_gap << " size " << c.shadow.size();
    }
}

TEST(GetSections, RealGapAndNanShadowGap) {
    I64 shadow(64, 0);
    shadow[0] = shadow[62] = 9;
    EXPECT_EQ(get_sections(std::span<const std::int64_t>(shadow), 62.5).size(), 1u);
    shadow[62] = 0;
    shadow[63] = 9;
    EXPECT_EQ(get_sections(std::span<const std::int64_t>(shadow), 62.5).size(), 2u);
    // A NaN threshold selects nothing, as Python's comparisons do.
    EXPECT_EQ(get_sections(std::span<const std::int64_t>(shadow), 1, std::nan("")),
              Sections{{}});
}

TEST(GetMiddles, FloorOfTheGapBetweenSections) {
    struct Case {
        I64 shadow;
        double gap;
        I64 expected;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 9, 9, 0, 9}, 1, {6}},              // [4, 5] and [7]
        {{0, 0, 0, 0, 9, 0, 0, 0, 0, 9, 0, 0, 9}, 3, {6}},  // [4] and [9, 12]
        {{0, 0, 0, 0, 9, 0, 9}, 1, {5}},                 // ending at 4, starting at 6
        {{9, 0, 0, 0, 0, 9, 0, 0, 0, 0, 9}, 3, {2, 7}},
        {{}, 3, {}},
        {{0, 0}, 3, {}},
        {{9, 9}, 3, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_middles(std::span<const std::int64_t>(c.shadow), c.gap), c.expected)
            << "size " << c.shadow.size();
}

// Column sums 0 0 5 5 5 0 0 0 0 5 5 0.
Canvas<std::int64_t> two_column_mask() {
    Canvas<std::int64_t> m(5, 12);
    m.block(0, 2, 5, 5).block(0, 9, 5, 11);
    return m;
}

TEST(FindMiddles, WorkedExampleOnColumnsAndRows) {
    auto m = two_column_mask();
    EXPECT_EQ(find_x_middles(m.view(), 3), I64{6});
    EXPECT_EQ(find_x_middles(m.view(), 5), I64{});
    // The same sums along the rows of the transposed view.
    const RasterView<std::int64_t> t(m.data.data(), 12, 5, 1, 12);
    EXPECT_EQ(find_y_bottoms(t, 3), I64{9});
    EXPECT_EQ(find_y_middles(t, 3), I64{6});
    const auto both = find_middles(t, 3, 3);
    EXPECT_EQ(both.rows, I64{6});
    EXPECT_EQ(both.cols, I64{});
}

TEST(FindMiddles, RowGapAndColumnGapAreSeparate) {
    // Two text lines one blank row apart, two text columns three blank columns apart.
    Canvas<std::uint8_t> m(7, 20);
    m.block(0, 0, 3, 8).block(4, 0, 7, 8).block(0, 11, 7, 20);
    const auto gaps = find_middles(m.view(), 3, 1);
    EXPECT_EQ(gaps.rows, I64{});  // column 11..19 fills every row, so rows never blank
    EXPECT_EQ(gaps.cols, I64{9});
    const auto left = find_middles(m.view().window(0, 0, 7, 8), 3, 1);
    EXPECT_EQ(left.rows, I64{3});
    EXPECT_EQ(find_y_middles(m.view().window(0, 0, 7, 8), 2), I64{});
}

TEST(FindMiddles, BlankAndEmptyMasksGiveNothing) {
    Canvas<std::int64_t> blank(6, 9);
    blank.block(0, 0, 2, 9);  // two set pixels per column never count as ink
    for (auto view : {blank.view(), blank.view().window(0, 0, 6, 0),
                      blank.view().window(0, 0, 0, 9)}) {
        EXPECT_EQ(find_x_middles(view), I64{});
        EXPECT_EQ(find_y_middles(view), I64{});
        EXPECT_EQ(find_y_bottoms(view), I64{});
    }
}

TEST(FindYBottoms, TopsOfEveryBandButTheFirst) {
    Canvas<std::int64_t> m(20, 5);
    m.block(0, 0, 3, 5).block(7, 0, 10, 5).block(15, 0, 18, 5);
    EXPECT_EQ(find_y_bottoms(m.view()), (I64{7, 15}));
    EXPECT_EQ(find_y_bottoms(m.view(), 5), (I64{15}));
}

TEST(Profiles, SumsUseNumpyAccumulators) {
    Canvas<std::uint8_t> u(300, 2);
    u.block(0, 0, 300, 1);
    EXPECT_EQ(col_sums(u.view()), (std::vector<std::uint64_t>{300, 0}));
    // Signed sums wrap instead of overflowing.
    Canvas<std::int64_t> s(2, 1);
    s.data = {std::numeric_limits<std::int64_t>::max(), 1};
    EXPECT_EQ(col_sums(s.view()), I64{std::numeric_limits<std::int64_t>::min()});
    bool flags[6] = {false, true, false, true, false, true};
    EXPECT_EQ(col_sums(RasterView<bool>(flags, 3, 2)), (I64{0, 3}));
}

// Sums pixel by pixel, as numpy adds them, to check the blocked sums against.
template <class T>
std::pair<Profile<T>, Profile<T>> pixel_by_pixel(const RasterView<T>& m) {
    using V = ProfileValue<T>;
    Profile<T> rows(static_cast<std::size_t>(m.rows()), V{0});
    Profile<T> cols(static_cast<std::size_t>(m.cols()), V{0});
    for (std::ptrdiff_t y = 0; y < m.rows(); ++y)
        for (std::ptrdiff_t x = 0; x < m.cols(); ++x) {
            const auto v = static_cast<V>(m(y, x));
            rows[y] = profile_detail::accumulate(rows[y], v);
            cols[x] = profile_detail::accumulate(cols[x], v);
        }
    return {rows, cols};
}

template <class T>
void expect_sums_as_pixel_by_pixel(std::uint32_t seed) {
    // Mostly blank rows wider than a block, with a tail, negative values and blocks of ink.
    Canvas<T> m(6, 37);
    std::uint32_t state = seed;
    for (auto& v : m.data) {
        state = state * 1664525u + 1013904223u;
        const auto r = static_cast<int>(state >> 24);
        v = r % 4 == 0 ? static_cast<T>(std::is_signed_v<T> ? r % 7 - 3 : r % 7) : T(0);
    }
    const auto [rows, cols] = pixel_by_pixel(m.view());
    EXPECT_EQ(row_sums(m.view()), rows);
    EXPECT_EQ(col_sums(m.view()), cols);
    const auto both = row_and_col_sums(m.view());
    EXPECT_EQ(both.rows, rows);
    EXPECT_EQ(both.cols, cols);
}

TEST(Profiles, BlockedSumsEqualPixelByPixelSums) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        expect_sums_as_pixel_by_pixel<std::int8_t>(seed);
        expect_sums_as_pixel_by_pixel<std::int64_t>(seed);
        expect_sums_as_pixel_by_pixel<std::uint8_t>(seed);
        expect_sums_as_pixel_by_pixel<std::uint16_t>(seed);
        expect_sums_as_pixel_by_pixel<double>(seed);
    }
    // A row of a block's width whose sum wraps around.
    Canvas<std::int64_t> wide(1, 8);
    wide.data = {std::numeric_limits<std::int64_t>::max(), 0, 0, 0, 0, 0, 0, 2};
    EXPECT_EQ(row_sums(wide.view()), I64{std::numeric_limits<std::int64_t>::min() + 1});
}

TEST(Profiles, StridedViewsSumTheirOwnPixels) {
    Canvas<std::int64_t> m(3, 4);
    m.data = {1, 2, 3, 4,  //
              5, 6, 7, 8,  //
              9, 10, 11, 12};
    // Every other column of the raster, and the raster transposed.
    const RasterView<std::int64_t> odd(m.data.data() + 1, 3, 2, 4, 2);
    EXPECT_EQ(row_sums(odd), (I64{6, 14, 22}));
    EXPECT_EQ(col_sums(odd), (I64{18, 24}));
    const RasterView<std::int64_t> transposed(m.data.data(), 4, 3, 1, 4);
    EXPECT_EQ(row_sums(transposed), (I64{15, 18, 21, 24}));
    EXPECT_EQ(col_sums(transposed), (I64{10, 26, 42}));
    // Both from one pass: the same sums.
    for (const auto& view : {odd, transposed}) {
        const auto both = row_and_col_sums(view);
        EXPECT_EQ(both.rows, row_sums(view));
        EXPECT_EQ(both.cols, col_sums(view));
    }
    Canvas<std::uint8_t> u(300, 2);
    u.block(0, 0, 300, 1);
    EXPECT_EQ(row_and_col_sums(u.view()).cols, (std::vector<std::uint64_t>{300, 0}));
}

}  // namespace
}  // namespace tessarik
