#include "core/raster_memory.hpp"
#include "page/cells.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <vector>

namespace tessarik {
namespace {

using Rows = std::vector<RowRange>;

// A raster of its own memory whose rows are one memory page each.
class PageRowRaster : public ::testing::Test {
protected:
    void SetUp() override {
        cols_ = sysconf(_SC_PAGESIZE) / static_cast<long>(sizeof(std::int64_t));
        bytes_ = static_cast<std::size_t>(kRows * cols_) * sizeof(std::int64_t);
        data_ = static_cast<std::int64_t*>(map_raster_memory(bytes_));
    }
    void TearDown() override { unmap_raster_memory(data_, bytes_); }

    RasterView<std::int64_t> raster() const { return {data_, kRows, cols_}; }

    static constexpr std::ptrdiff_t kRows = 40;
    std::ptrdiff_t cols_ = 0;
    std::size_t bytes_ = 0;
    std::int64_t* data_ = nullptr;
};

TEST_F(PageRowRaster, FreshMemoryIsZeroAndNoRowIsInUse) {
    EXPECT_EQ(rows_in_use(raster()), Rows{});
    // Reading it does not write it.
    EXPECT_FALSE(raster().window(0, 0, 1, 4).any_set());
}

TEST_F(PageRowRaster, WrittenRowsAreInUseInRuns) {
    const auto r = raster();
    r(3, 0) = 1;
    r(4, cols_ - 1) = 1;
    r(9, 7) = 1;
    r(39, 0) = 1;
    EXPECT_EQ(rows_in_use(r), (Rows{{3, 5}, {9, 10}, {39, 40}}));
    // A window counts its own rows and bytes only.
    EXPECT_EQ(rows_in_use(r.window(4, 8, 12, 20)), (Rows{{0, 1}, {5, 6}}));
    EXPECT_EQ(rows_in_use(r.window(10, 0, 20, cols_)), Rows{});
}

TEST_F(PageRowRaster, ZeroWrittenOverARowStillCountsAsUse) {
    // The system cannot tell zeros written from zeros never touched: such rows are visited.
    raster()(5, 0) = 0;
    EXPECT_EQ(rows_in_use(raster()), (Rows{{5, 6}}));
}

TEST_F(PageRowRaster, PreparedWritesTakeInTheirPagesAndChangeNothing) {
    const auto r = raster();
    r(2, 0) = 5;
    const auto* first = reinterpret_cast<const std::byte*>(&r(2, 3));
    const auto* last = reinterpret_cast<const std::byte*>(&r(4, 0) + 1);
    prepare_writes({{first, last}, {last, first}});  // an inverted range asks for nothing
    EXPECT_EQ(rows_in_use(r), (Rows{{2, 5}}));
    EXPECT_EQ(r(2, 0), 5);
    EXPECT_FALSE(r.window(3, 0, 5, cols_).any_set());
}

TEST(PrepareWrites, ReachesTheLastPageOfABlockThatEndsWithinIt) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = 2 * page + 64;  // the third page holds 64 bytes of the raster
    auto* data = static_cast<std::byte*>(map_raster_memory(bytes));
    const RasterView<std::int64_t> tail(reinterpret_cast<std::int64_t*>(data + 2 * page), 1, 8);
    prepare_writes({{data + 2 * page, data + bytes}});
    EXPECT_EQ(rows_in_use(tail), (Rows{{0, 1}}));
    EXPECT_FALSE(tail.any_set());
    unmap_raster_memory(data, bytes);
}

// Rows of two memory pages each: a request for a narrow box down several of them from its
// first to its last cell would take in a page of every row that painting the box never writes.
TEST(PrepareToPaint, AsksOnlyForMemoryThePaintingWrites) {
    const std::ptrdiff_t rows = 12;
    const std::ptrdiff_t half = sysconf(_SC_PAGESIZE) / static_cast<long>(sizeof(std::int64_t));
    const std::ptrdiff_t cols = 2 * half;
    const auto bytes = static_cast<std::size_t>(rows * cols) * sizeof(std::int64_t);
    auto* data = static_cast<std::int64_t*>(map_raster_memory(bytes));
    const RasterView<std::int64_t> r(data, rows, cols);
    const auto second_pages = r.window(0, half, rows, cols);
    prepare_to_paint(r, {CellBox{5, 2, 5, 9}});  // one column down rows 2..9: row by row
    EXPECT_EQ(rows_in_use(r), (Rows{{2, 10}}));
    EXPECT_EQ(rows_in_use(second_pages), Rows{});
    prepare_to_paint(r, {CellBox{0, 10, cols - 1, 11}});  // whole rows: asked for at once
    EXPECT_EQ(rows_in_use(second_pages), (Rows{{10, 12}}));
    prepare_to_paint(r, {CellBox{half, 0, half + 3, 0}, CellBox{5, 6, 3, 6}});  // one row; empty
    EXPECT_EQ(rows_in_use(second_pages), (Rows{{0, 1}, {10, 12}}));
    EXPECT_EQ(rows_in_use(r), (Rows{{0, 1}, {2, 12}}));
    EXPECT_FALSE(r.any_set());
    unmap_raster_memory(data, bytes);
}

TEST(RowsInUse, OtherMemoryHasEveryRowInUse) {
    std::vector<std::int64_t> heap(6 * 4, 0);
    const auto* bytes = reinterpret_cast<const std::byte*>(heap.data());
    prepare_writes({{bytes, bytes + 8 * heap.size()}});  // not ours: left as it is
    EXPECT_EQ(rows_in_use(RasterView<std::int64_t>(heap.data(), 6, 4)), (Rows{{0, 6}}));
    // Rows walked backwards are taken as they come.
    EXPECT_EQ(rows_in_use(RasterView<std::int64_t>(heap.data() + 20, 6, 4, -4, 1)),
              (Rows{{0, 6}}));
    EXPECT_EQ(rows_in_use(RasterView<std::int64_t>(heap.data(), 0, 4)), Rows{});
}

}  // namespace
}  // namespace tessarik
