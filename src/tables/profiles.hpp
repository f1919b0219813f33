// Projection profiles of 0/1 masks and the sections and gap middles cut from them.
//
// A profile is a mask summed along one axis; its sections are the runs of positions above a
// threshold that follows the profile's peak, and a middle is a position inside the blank gap
// between two sections. Every cut of the table and page-image analysis rests on these.
//
// Sums follow numpy's accumulator types so results match what a caller computing
// `mask.sum(axis=...)` sees: signed and bool pixels sum as int64 (wrapping on overflow, as
// numpy does), unsigned pixels as uint64, floating pixels as double.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
#include <vector>

#include "core/raster.hpp"

namespace tessarik {

using Section = std::vector<std::int64_t>;
using Sections = std::vector<Section>;

template <class T>
using ProfileValue =
    std::conditional_t<std::is_floating_point_v<T>, double,
                       std::conditional_t<std::is_unsigned_v<T> && !std::is_same_v<T, bool>,
                                          std::uint64_t, std::int64_t>>;

template <class T>
using Profile = std::vector<ProfileValue<T>>;

namespace profile_detail {

// Adds in the accumulator type; signed sums wrap like numpy's instead of overflowing.
template <class V>
V accumulate(V sum, V value) {
    if constexpr (std::is_same_v<V, std::int64_t>)
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(sum) +
                                          static_cast<std::uint64_t>(value));
    else
        return sum + value;
}

// Adds one row of pixels into `col` (when AddCols) and returns the row's sum. Rule and text
// masks are mostly blank: an integer row is taken in blocks of eight pixels, a blank block
// passed over and the others added with a fixed count the compiler turns into vector code (in
// unsigned arithmetic, which wraps as numpy's integer sums do).
template <bool AddCols, class T>
ProfileValue<T> add_row(const T* p, std::ptrdiff_t cols, std::ptrdiff_t step,
                        ProfileValue<T>* col) {
    using V = ProfileValue<T>;
    V sum{0};
    std::ptrdiff_t x = 0;
    if constexpr (std::is_integral_v<T>) {
        using U = std::make_unsigned_t<V>;
        constexpr std::ptrdiff_t kBlock = 8;
        if (step == 1) {
            U total = 0;
            U* col_sums = reinterpret_cast<U*>(col);
            for (; x + kBlock <= cols; x += kBlock) {
                const T* b = p + x;
                if ((((b[0] | b[1]) | (b[2] | b[3])) | ((b[4] | b[5]) | (b[6] | b[7]))) == T(0))
                    continue;
                U block = 0;
                for (std::ptrdiff_t k = 0; k < kBlock; ++k) {
                    const auto v = static_cast<U>(static_cast<V>(b[k]));
                    block += v;
                    if constexpr (AddCols) col_sums[x + k] += v;
                }
                total += block;
            }
            sum = static_cast<V>(total);
        }
    }
    for (; x < cols; ++x) {
        const auto v = static_cast<V>(p[x * step]);
        sum = accumulate(sum, v);
        if constexpr (AddCols) col[x] = accumulate(col[x], v);
    }
    return sum;
}

}  // namespace profile_detail

// One value per row: the sum of the row's pixels (numpy `sum(axis=1)`).
template <class T>
Profile<T> row_sums(const RasterView<T>& mask) {
    using V = ProfileValue<T>;
    Profile<T> out(static_cast<std::size_t>(mask.rows()), V{0});
    for (std::ptrdiff_t y = 0; y < mask.rows(); ++y)
        out[static_cast<std::size_t>(y)] = profile_detail::add_row<false>(
            mask.row(y), mask.cols(), mask.col_stride(), static_cast<V*>(nullptr));
    return out;
}

// One value per column: the sum of the column's pixels (numpy `sum(axis=0)`).
template <class T>
Profile<T> col_sums(const RasterView<T>& mask) {
    using V = ProfileValue<T>;
    Profile<T> out(static_cast<std::size_t>(mask.cols()), V{0});
    for (std::ptrdiff_t y = 0; y < mask.rows(); ++y)
        profile_detail::add_row<true>(mask.row(y), mask.cols(), mask.col_stride(), out.data());
    return out;
}

// Both profiles from one pass over the mask: the pixels are read once, not twice.
template <class T>
struct RowAndColSums {
    Profile<T> rows, cols;
};

template <class T>
RowAndColSums<T> row_and_col_sums(const RasterView<T>& mask) {
    using V = ProfileValue<T>;
    RowAndColSums<T> out{Profile<T>(static_cast<std::size_t>(mask.rows()), V{0}),
                         Profile<T>(static_cast<std::size_t>(mask.cols()), V{0})};
    for (std::ptrdiff_t y = 0; y < mask.rows(); ++y)
        out.rows[static_cast<std::size_t>(y)] = profile_detail::add_row<true>(
            mask.row(y), mask.cols(), mask.col_stride(), out.cols.data());
    return out;
}

// Cuts ascending positions into sections wherever a position exceeds its predecessor by more
// than `gap`. No positions give one empty section: callers count "no ink" as one section.
Sections split_positions(const std::vector<std::int64_t>& positions, double gap);

// The threshold a profile value must exceed to count as ink: min(shadow_gap, max(2, peak/10)).
// Written with the comparisons of Python's min/max so a NaN argument selects nothing.
double section_threshold(double peak, double shadow_gap);

// The sections of a profile: positions strictly above the threshold, split by `gap`. An empty
// profile has no section at all.
template <class V>
Sections get_sections(std::span<const V> shadow, double gap, double shadow_gap = 10) {
    if (shadow.empty()) return {};
    V peak = shadow[0];
    for (V v : shadow)
        if (peak < v) peak = v;
    const double threshold = section_threshold(static_cast<double>(peak), shadow_gap);
    std::vector<std::int64_t> selected;
    for (std::size_t i = 0; i < shadow.size(); ++i)
        if (static_cast<double>(shadow[i]) > threshold)
            selected.push_back(static_cast<std::int64_t>(i));
    return split_positions(selected, gap);
}

// One position per pair of consecutive sections: (last of the first + first of the second)
// floor-divided by 2.
std::vector<std::int64_t> middles_of(const Sections& sections);

// The first position of every section but the first: the tops of every band of ink but the
// first.
std::vector<std::int64_t> tops_of(const Sections& sections);

template <class V>
std::vector<std::int64_t> get_middles(std::span<const V> shadow, double gap,
                                      double shadow_gap = 10) {
    return middles_of(get_sections(shadow, gap, shadow_gap));
}

template <class T>
std::vector<std::int64_t> find_x_middles(const RasterView<T>& mask, double col_gap = 3) {
    const auto shadow = col_sums(mask);
    return get_middles(std::span(shadow), col_gap);
}

template <class T>
std::vector<std::int64_t> find_y_middles(const RasterView<T>& mask, double row_gap = 3) {
    const auto shadow = row_sums(mask);
    return get_middles(std::span(shadow), row_gap);
}

template <class T>
std::vector<std::int64_t> find_y_bottoms(const RasterView<T>& mask, double row_gap = 3) {
    const auto shadow = row_sums(mask);
    return tops_of(get_sections(std::span(shadow), row_gap, 10));
}

struct Middles {
    std::vector<std::int64_t> rows;
    std::vector<std::int64_t> cols;
};

// Row middles first, although the column gap comes first among the arguments.
template <class T>
Middles find_middles(const RasterView<T>& mask, double col_gap = 3, double row_gap = 3) {
    const auto sums = row_and_col_sums(mask);
    Middles out;
    out.rows = get_middles(std::span(sums.rows), row_gap);
    out.cols = get_middles(std::span(sums.cols), col_gap);
    return out;
}

}  // namespace tessarik
