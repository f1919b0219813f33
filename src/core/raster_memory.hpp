// The memory of page rasters, and which rows of a raster may hold anything.
//
// A page raster is millions of bytes (one 64-bit cell per point of the page) and mostly zero.
// Each one takes memory mapped for it alone: the system hands that out zeroed, a memory page
// of it that is never touched costs neither memory nor the time to fault it in, and all of it
// goes back to the system when the raster goes. (In the C library's heap, where the array
// library would put it, freed rasters stay with the process as holes between smaller
// allocations.)
//
// Since untouched memory is known to be zero, the system can tell which rows of such a raster
// may hold a cell other than zero: those lying on memory pages it has handed out. Walks over
// a mostly empty raster (moving or adding column rasters) visit only those rows, so that they
// neither scan nor fault in the untouched rest. The system tells through its page map, which
// must first prove itself once in the process (a row just written reads as present, an
// untouched one as absent): a map that does not report what the process wrote (emulators,
// kernels that blank it) would hide rows holding rules, and then every row is walked.
//
//   void* block = map_raster_memory(bytes);          // zeroed, untouched
//   prepare_writes({{begin, end}});                  // memory about to be painted, at once
//   prepare_fills(windows);                          // the same for windows to be filled
//   for (RowRange r : rows_in_use(view)) { ... }     // all rows for memory of other kinds
//   unmap_raster_memory(block, bytes);
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/raster.hpp"

namespace tessarik {

// Zeroed memory of its own for one raster; std::bad_alloc when the system has none.
void* map_raster_memory(std::size_t bytes);
void unmap_raster_memory(void* block, std::size_t bytes);

// The rows that may hold a byte other than zero, in ascending runs, of `rows` rows whose
// first bytes lie `row_stride` bytes apart, each `row_bytes` long from `first_row`. Rows in
// memory of map_raster_memory that lie on pages the system never handed out are left out;
// for any other memory, or when the system does not tell or its page map did not prove
// itself (page_map_trusted), every row is in use.
std::vector<RowRange> rows_in_use(const std::byte* first_row, std::ptrdiff_t rows,
                                  std::ptrdiff_t row_stride, std::ptrdiff_t row_bytes);

// The size of the system's memory pages; 0 when the system does not tell.
std::size_t memory_page_bytes();

// Reads the page map's entries (bit 63: present in memory, bit 62: swapped out) of the
// entries.size() memory pages from page number `first_page` (an address divided by
// memory_page_bytes()); false when they cannot be read.
using PageMapReader = bool (*)(std::uintptr_t first_page, std::vector<std::uint64_t>& entries);

// Whether rows_in_use trusts the page map: checked at the first call in the process (a block
// mapped for the check, one page of it written, must read present there and absent on the
// untouched pages beside it), then remembered.
bool page_map_trusted();

// For tests: the page map is read through `reader` from now on (nullptr: the system's own),
// and must prove itself anew before rows_in_use trusts it. Not to be called while other
// threads work on rasters: their walks would read through the new reader, or trust a map
// whose check the switch has just undone.
void read_page_map_through(PageMapReader reader);

// Bytes [begin, end) of a raster.
struct ByteRange {
    const std::byte* begin = nullptr;
    const std::byte* end = nullptr;
};

// Asks the system at once for the memory of map_raster_memory that the ranges lie in, before
// they are written: one request costs about half of what faulting the same memory in a page
// at a time does. Memory of other kinds, and systems without such requests (headers without
// MADV_POPULATE_WRITE, kernels before 5.14), are left as they are; the contents never change.
void prepare_writes(std::vector<ByteRange> ranges);

// Asks at once for the memory that filling each window writes (prepare_writes). A window
// whose rows lie less than a memory page apart is asked for from its first to its last cell:
// every memory page in between holds some of its cells. A narrow window down a wide raster is asked
// for row by row, so that only the memory pages its cells lie on are taken in, not the ones
// between them (the request joins the rows' pages where they meet).
template <class T>
void prepare_fills(const std::vector<RasterView<T>>& windows) {
    const auto page = static_cast<std::ptrdiff_t>(memory_page_bytes());
    const auto cell = static_cast<std::ptrdiff_t>(sizeof(T));
    std::vector<ByteRange> ranges;
    for (const RasterView<T>& w : windows) {
        if (w.empty() || w.col_stride() != 1 || w.row_stride() <= 0) continue;
        const auto row_bytes = [&](std::ptrdiff_t y) {
            return ByteRange{reinterpret_cast<const std::byte*>(w.row(y)),
                             reinterpret_cast<const std::byte*>(w.row(y) + w.cols())};
        };
        if ((w.row_stride() - w.cols()) * cell < page) {
            ranges.push_back({row_bytes(0).begin, row_bytes(w.rows() - 1).end});
            continue;
        }
        for (std::ptrdiff_t y = 0; y < w.rows(); ++y) ranges.push_back(row_bytes(y));
    }
    prepare_writes(std::move(ranges));
}

template <class T>
std::vector<RowRange> rows_in_use(const RasterView<T>& raster) {
    const std::vector<RowRange> every_row{{0, raster.rows()}};
    if (raster.empty()) return {};
    if (raster.col_stride() <= 0 || raster.row_stride() <= 0) return every_row;
    const auto cell = static_cast<std::ptrdiff_t>(sizeof(T));
    return rows_in_use(reinterpret_cast<const std::byte*>(raster.row(0)), raster.rows(),
                       raster.row_stride() * cell,
                       ((raster.cols() - 1) * raster.col_stride() + 1) * cell);
}

}  // namespace tessarik
