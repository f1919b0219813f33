#include "page/columns.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tessarik {
namespace {

using I64 = std::vector<std::int64_t>;

TEST(SplitColumnCuts, ThresholdIsATenthOfThePeak) {
    // Peak 25: threshold 2.5, so 3 passes and 2 does not.
    I64 profile(40, 0);
    profile[0] = 25;
    profile[10] = 3;
    profile[20] = 2;
    EXPECT_EQ(split_column_cuts(profile), (I64{5}));
}

TEST(SplitColumnCuts, GapsOfMoreThanFiveAreCutAtTheirMiddle) {
    I64 profile(400, 0);
    for (std::int64_t x : {100, 105}) profile[x] = 9;
    EXPECT_EQ(split_column_cuts(profile), I64{});
    profile[105] = 0;
    profile[106] = 9;
    EXPECT_EQ(split_column_cuts(profile), I64{103});
    I64 wide(400, 0);
    for (std::int64_t x = 150; x <= 200; ++x) wide[x] = 9;
    for (std::int64_t x = 301; x <= 350; ++x) wide[x] = 9;
    EXPECT_EQ(split_column_cuts(wide), I64{250});
}

TEST(SplitColumnCuts, FromElementRectangles) {
    // Two columns of rectangles; one reaching past the left edge counts where it lies.
    const std::vector<CellBox> rects = {{-20, 0, 200, 99}, {100, 100, 200, 199},
                                        {301, 0, 400, 99}, {301, 100, 400, 199}};
    EXPECT_EQ(split_column_cuts(rects, 200, 500), I64{250});
}

TEST(SplitColumnCuts, NoInkNoCut) {
    EXPECT_EQ(split_column_cuts(I64{}), I64{});
    EXPECT_EQ(split_column_cuts(I64(50, 0)), I64{});
    EXPECT_EQ(split_column_cuts(std::vector<CellBox>{}, 100, 100), I64{});
}

TEST(MoveColumns, MovesTheNonZeroCellsLeftOfTheCutAndWritesNothingElse) {
    // 3 x 6; the column raster holds 7 where it is never to be written.
    I64 page = {1, 0, 2, 3, 0, 4,  //
                0, 0, 0, 5, 6, 0,  //
                8, 0, 0, 0, 0, 9};
    I64 column(18, 7);
    for (int i : {0, 2, 3, 9, 12}) column[i] = 0;  // where the page has marks left of the cut
    move_columns(RasterView<std::int64_t>(page.data(), 3, 6),
                 RasterView<std::int64_t>(column.data(), 3, 6), 3, {{0, 3}});
    EXPECT_EQ(page, (I64{0, 0, 0, 0, 0, 4,  //
                         0, 0, 0, 0, 6, 0,  //
                         0, 0, 0, 0, 0, 9}));
    EXPECT_EQ(column, (I64{1, 7, 2, 3, 7, 7,  //
                           7, 7, 7, 5, 7, 7,  //
                           8, 7, 7, 7, 7, 7}));
}

TEST(MoveColumns, CutPastTheRasterMovesEverything) {
    I64 page = {1, 2, 3, 4};
    I64 column(4, 0);
    move_columns(RasterView<std::int64_t>(page.data(), 2, 2),
                 RasterView<std::int64_t>(column.data(), 2, 2), 99, {{0, 2}});
    EXPECT_EQ(page, I64(4, 0));
    EXPECT_EQ(column, (I64{1, 2, 3, 4}));
}

TEST(AddRaster, AddsCellByCellAndWrapsAroundLikeTheArrayLibrary) {
    constexpr auto top = std::numeric_limits<std::int64_t>::max();
    I64 page = {1, 0, top, 5};
    I64 column = {1, 2, 1, 0};
    add_raster(RasterView<std::int64_t>(page.data(), 2, 2),
               RasterView<std::int64_t>(column.data(), 2, 2), {{0, 2}});
    EXPECT_EQ(page, (I64{2, 2, std::numeric_limits<std::int64_t>::min(), 5}));
}

TEST(MoveColumnsAndAddRaster, VisitOnlyTheRowsInUse) {
    // Rows 0 and 2 are in use; row 1 holds marks that both walks must leave alone.
    const std::vector<RowRange> rows = {{0, 1}, {2, 3}};
    I64 page = {1, 2, 3, 4, 5, 6};
    I64 column(6, 0);
    move_columns(RasterView<std::int64_t>(page.data(), 3, 2),
                 RasterView<std::int64_t>(column.data(), 3, 2), 9, rows);
    EXPECT_EQ(page, (I64{0, 0, 3, 4, 0, 0}));
    EXPECT_EQ(column, (I64{1, 2, 0, 0, 5, 6}));
    I64 sum(6, 10);
    add_raster(RasterView<std::int64_t>(sum.data(), 3, 2),
               RasterView<std::int64_t>(page.data(), 3, 2), rows);
    EXPECT_EQ(sum, I64(6, 10));
    add_raster(RasterView<std::int64_t>(sum.data(), 3, 2),
               RasterView<std::int64_t>(column.data(), 3, 2), rows);
    EXPECT_EQ(sum, (I64{11, 12, 10, 10, 15, 16}));
}

TEST(AddRaster, WorksThroughStridedWindows) {
    // A 2 x 2 window with a row stride of 3 onto each raster.
    I64 page = {1, 1, 1, 1, 1, 1};
    I64 column = {0, 3, 9, 0, 4, 9};
    add_raster(RasterView<std::int64_t>(page.data(), 2, 2, 3, 1),
               RasterView<std::int64_t>(column.data(), 2, 2, 3, 1), {{0, 2}});
    EXPECT_EQ(page, (I64{1, 4, 1, 1, 5, 1}));
}

}  // namespace
}  // namespace tessarik
