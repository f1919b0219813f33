#include "core/raster_memory.hpp"
#include "page/cells.hpp"
#include "page/columns.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace tessarik {
namespace {

using Rows = std::vector<RowRange>;

// Memory mapped for a raster, given back when the test ends.
class MappedBlock {
public:
    explicit MappedBlock(std::size_t bytes) : bytes_(bytes), data_(map_raster_memory(bytes)) {}
    ~MappedBlock() { unmap_raster_memory(data_, bytes_); }
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;

    std::byte* bytes() const { return static_cast<std::byte*>(data_); }
    // A raster over the block's first bytes.
    RasterView<std::int64_t> raster(std::ptrdiff_t rows, std::ptrdiff_t cols) const {
        return {static_cast<std::int64_t*>(data_), rows, cols};
    }

private:
    std::size_t bytes_;
    void* data_;
};

std::ptrdiff_t page_bytes() { return sysconf(_SC_PAGESIZE); }
constexpr auto kCell = static_cast<std::ptrdiff_t>(sizeof(std::int64_t));

// A raster of its own memory whose rows are one memory page each.
class PageRowRaster : public ::testing::Test {
protected:
    RasterView<std::int64_t> raster() const { return block_.raster(kRows, cols_); }

    static constexpr std::ptrdiff_t kRows = 40;
    const std::ptrdiff_t cols_ = page_bytes() / kCell;
    const MappedBlock block_{static_cast<std::size_t>(kRows * page_bytes())};
};

// Which rows hold anything is read from the system's page map only where the map proves
// itself. Emulators and binary translators open one that does not report what this process
// wrote; there every row is in use, as the tests with maps that fail the check show, and the
// tests of what the system's map reports are skipped.
#define SKIP_WHERE_THE_SYSTEMS_PAGE_MAP_IS_REFUSED() \
    if (!page_map_trusted()) GTEST_SKIP() << "the system's page map does not prove itself here"

TEST_F(PageRowRaster, FreshMemoryIsZeroAndNoRowIsInUse) {
    SKIP_WHERE_THE_SYSTEMS_PAGE_MAP_IS_REFUSED();
    EXPECT_EQ(rows_in_use(raster()), Rows{});
    // Reading it does not write it.
    EXPECT_FALSE(raster().window(0, 0, 1, 4).any_set());
}

TEST_F(PageRowRaster, WrittenRowsAreInUseInRuns) {
    SKIP_WHERE_THE_SYSTEMS_PAGE_MAP_IS_REFUSED();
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
    SKIP_WHERE_THE_SYSTEMS_PAGE_MAP_IS_REFUSED();
    // The system cannot tell zeros written from zeros never touched: such rows are visited.
    raster()(5, 0) = 0;
    EXPECT_EQ(rows_in_use(raster()), (Rows{{5, 6}}));
}

TEST_F(PageRowRaster, PreparedWritesTakeInTheirPagesAndChangeNothing) {
    SKIP_WHERE_THE_SYSTEMS_PAGE_MAP_IS_REFUSED();
    const auto r = raster();
    r(2, 0) = 5;
    const auto* first = reinterpret_cast<const std::byte*>(&r(2, 3));
    const auto* last = reinterpret_cast<const std::byte*>(&r(4, 0) + 1);
    prepare_writes({{first, last}, {last, first}});  // an inverted range asks for nothing
    EXPECT_EQ(rows_in_use(r), (Rows{{2, 5}}));
    EXPECT_EQ(r(2, 0), 5);
    EXPECT_FALSE(r.window(3, 0, 5, cols_).any_set());
}

// The memory-map flags the system lists for the mapping that holds `address`.
std::string mapping_flags(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &lo, &hi) == 2) {
            inside = lo <= at && at < hi;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

TEST(MapRasterMemory, RefusesHugePages) {
    const MappedBlock block(static_cast<std::size_t>(64 * page_bytes()));
    const std::string flags = mapping_flags(block.bytes());
    if (flags.empty()) GTEST_SKIP() << "the system lists no memory-map flags";
    EXPECT_NE(flags.find(" nh"), std::string::npos) << flags;
}

TEST(PrepareWrites, ReachesTheLastPageOfABlockThatEndsWithinIt) {
    SKIP_WHERE_THE_SYSTEMS_PAGE_MAP_IS_REFUSED();
    const auto page = static_cast<std::size_t>(page_bytes());
    const MappedBlock block(2 * page + 64);  // the third page holds 64 bytes of the raster
    std::byte* tail_bytes = block.bytes() + 2 * page;
    const RasterView<std::int64_t> tail(reinterpret_cast<std::int64_t*>(tail_bytes), 1, 8);
    prepare_writes({{tail_bytes, tail_bytes + 64}});
    EXPECT_EQ(rows_in_use(tail), (Rows{{0, 1}}));
    EXPECT_FALSE(tail.any_set());
}

// Rows of two memory pages each: a request for a narrow box down several of them from its
// first to its last cell would take in a page of every row that painting the box never writes.
TEST(PrepareToPaint, AsksOnlyForMemoryThePaintingWrites) {
    SKIP_WHERE_THE_SYSTEMS_PAGE_MAP_IS_REFUSED();
    const std::ptrdiff_t rows = 12, half = page_bytes() / kCell, cols = 2 * half;
    const MappedBlock block(static_cast<std::size_t>(rows * cols * kCell));
    const auto r = block.raster(rows, cols);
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
}

// Page maps that do not report what this process wrote. A blank one (kernels that blank the
// map) and a full one fail where the system's passes; so does the system's own read one page
// off, as a map of other addresses (an emulator's, a binary translator's) reads.
bool blank_page_map(std::uintptr_t, std::vector<std::uint64_t>& entries) {
    std::fill(entries.begin(), entries.end(), 0);
    return true;
}
bool full_page_map(std::uintptr_t, std::vector<std::uint64_t>& entries) {
    std::fill(entries.begin(), entries.end(), std::uint64_t{1} << 63);
    return true;
}
bool shifted_page_map(std::uintptr_t first_page, std::vector<std::uint64_t>& entries) {
    const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const auto want = static_cast<ssize_t>(entries.size() * sizeof(std::uint64_t));
    const ssize_t got = pread(fd, entries.data(), static_cast<std::size_t>(want),
                              static_cast<off_t>((first_page + 1) * sizeof(std::uint64_t)));
    close(fd);
    return got == want;
}

// Puts a page-map reader in for one test, and the system's back after it.
class PageMapReadThrough {
public:
    explicit PageMapReadThrough(PageMapReader reader) { read_page_map_through(reader); }
    ~PageMapReadThrough() { read_page_map_through(nullptr); }
    PageMapReadThrough(const PageMapReadThrough&) = delete;
    PageMapReadThrough& operator=(const PageMapReadThrough&) = delete;
};

bool system_page_map_opens() {
    const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

TEST(PageMap, TheSystemsMapProvesItself) {
    if (!system_page_map_opens()) GTEST_SKIP() << "the system has no page map";
    SKIP_WHERE_THE_SYSTEMS_PAGE_MAP_IS_REFUSED();
    const MappedBlock block(static_cast<std::size_t>(3 * page_bytes()));
    const auto r = block.raster(3, page_bytes() / kCell);
    r(1, 0) = 1;
    EXPECT_EQ(rows_in_use(r), (Rows{{1, 2}}));
}

TEST_F(PageRowRaster, AMapThatFailsItsCheckLeavesEveryRowInUse) {
    const auto r = raster();
    r(3, 0) = 1;  // rows holding rules
    r(17, 5) = 1;
    const struct {
        const char* name;
        PageMapReader reader;
    } maps[] = {{"blank", &blank_page_map}, {"full", &full_page_map},
                {"shifted", &shifted_page_map}};
    for (const auto& map : maps) {
        SCOPED_TRACE(map.name);
        const PageMapReadThrough through(map.reader);
        EXPECT_FALSE(page_map_trusted());
        EXPECT_EQ(rows_in_use(r), (Rows{{0, kRows}}));
        EXPECT_EQ(rows_in_use(r.window(10, 0, 20, cols_)), (Rows{{0, 10}}));
    }
    if (!page_map_trusted()) return;
    EXPECT_EQ(rows_in_use(r), (Rows{{3, 4}, {17, 18}}));  // the system's map is back
}

TEST_F(PageRowRaster, RulesAreStillAddedUnderAMapThatReportsNothing) {
    // A column raster with rules, added into the page as the column split does: under a page
    // map that reports nothing present, a walk that trusted it would add no rule.
    const auto column = raster();
    for (std::ptrdiff_t y : {2, 20, 21, 38}) column(y, 4) = 1;
    std::vector<std::int64_t> page_cells(static_cast<std::size_t>(kRows * cols_), 0);
    const RasterView<std::int64_t> page(page_cells.data(), kRows, cols_);
    const PageMapReadThrough through(&blank_page_map);
    add_raster(page, column, rows_in_use(column));
    EXPECT_EQ(std::count(page_cells.begin(), page_cells.end(), 1), 4);
    for (std::ptrdiff_t y : {2, 20, 21, 38}) EXPECT_EQ(page(y, 4), 1) << "row " << y;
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
