#include "export/column_widths.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tessarik {
namespace {

using Rows = std::vector<std::vector<CellExtent>>;
using Widths = std::vector<double>;

struct Case {
    const char* name;
    Rows rows;
    std::size_t cols;
    Widths expected;
};

class ColumnWidths : public testing::TestWithParam<Case> {};

TEST_P(ColumnWidths, FromWhereTheColumnsBegin) {
    EXPECT_EQ(column_widths(GetParam().rows, GetParam().cols), GetParam().expected);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Tables, ColumnWidths,
    testing::Values(
        Case{"NarrowAndWide", {{{0, 30}, {30, 450}}, {{0, 30}, {30, 450}}}, 2, {30, 420}},
        // A merged cell spans columns 1 and 2; the covered cell keeps column 2's beginning.
        Case{"MergedCellCountsOnlyForItsOwnColumn",
             {{{0, 50}, {50, 200}, {120, 200}}, {{0, 50}, {50, 120}, {120, 200}}}, 3,
             {50, 70, 80}},
        // A title row merged across the table: its one cell ends the last column.
        Case{"ShortRowsKeepTheirColumns", {{{0, 300}}, {{0, 100}, {100, 250}}}, 2, {100, 200}},
        // Cells whose edges differ a little from row to row: a column begins at its leftmost.
        Case{"ColumnBeginsAtItsLeftmostCell", {{{1, 40}, {41, 90}}, {{0, 41}, {42, 91}}}, 2,
             {41, 50}},
        // A page turned a quarter: the displayed columns run from the bottom up.
        Case{"MirroredRows", {{{450, 480}, {30, 450}}, {{450, 480}, {30, 450}}}, 2, {30, 420}},
        Case{"OneColumn", {{{10, 70}}}, 1, {60}},
        Case{"ColumnWithoutCell", {{{0, 30}, {30, 60}}}, 3, {}},
        // Text lines, not a grid: every piece begins at the row's left edge.
        Case{"PiecesThatAreNoColumns", {{{0, 30}, {0, 80}}}, 2, {}},
        Case{"NaNEdge", {{{0, nan}, {30, 60}}}, 2, {}},
        Case{"InfiniteEdge", {{{0, 30}, {30, std::numeric_limits<double>::infinity()}}}, 2, {}},
        Case{"NoRows", {}, 2, {}},
        Case{"NoColumns", {{{0, 30}}}, 0, {}}),
    [](const testing::TestParamInfo<Case>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tessarik
