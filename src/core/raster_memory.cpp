#include "core/raster_memory.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>

namespace tessarik {

namespace {

// The blocks mapped for rasters and not yet unmapped: start address -> size in bytes, rounded
// up to whole memory pages as the mapping is.
struct LiveBlocks {
    std::mutex lock;
    std::map<std::uintptr_t, std::size_t> blocks;
};

LiveBlocks& live() {
    static LiveBlocks* l = new LiveBlocks();  // never destroyed: rasters may outlive statics
    return *l;
}

// Whether the bytes [lo, hi) lie in one live block.
bool in_live_block(std::uintptr_t lo, std::uintptr_t hi) {
    LiveBlocks& l = live();
    std::lock_guard<std::mutex> guard(l.lock);
    auto it = l.blocks.upper_bound(lo);
    if (it == l.blocks.begin()) return false;
    --it;
    return lo >= it->first && hi <= it->first + it->second;
}

constexpr std::uint64_t kPresent = std::uint64_t{1} << 63;
constexpr std::uint64_t kSwapped = std::uint64_t{1} << 62;

// The entries of the system's page map of this process (one 64-bit entry per memory page,
// telling whether it is present in memory or swapped out) for the pages from `first` on;
// false when they cannot be read. The map is opened for each reading: a descriptor kept open
// could be closed by the host program and its number reused for another file.
bool read_page_map(std::uintptr_t first, std::vector<std::uint64_t>& entries) {
    const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    auto* out = reinterpret_cast<char*>(entries.data());
    const std::size_t want = entries.size() * sizeof(std::uint64_t);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = pread(fd, out + got, want - got,
                                static_cast<off_t>(first * sizeof(std::uint64_t) + got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    return got == want;
}

#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;  // the request's number since Linux 5.14
#endif

}  // namespace

void* map_raster_memory(std::size_t bytes) {
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_NOHUGEPAGE
    // Where the system backs memory with huge pages unasked, one painted cell would take in a
    // huge page of zeros, and the page map could no longer tell the untouched rows apart. A
    // system that cannot refuse them keeps the memory as it is.
    madvise(data, bytes, MADV_NOHUGEPAGE);
#endif
    LiveBlocks& l = live();
    std::lock_guard<std::mutex> guard(l.lock);
    try {
        const std::size_t page = memory_page_bytes();
        l.blocks.emplace(reinterpret_cast<std::uintptr_t>(data),
                         page == 0 ? bytes : (bytes + page - 1) / page * page);
    } catch (...) {
        munmap(data, bytes);
        throw;
    }
    return data;
}

void unmap_raster_memory(void* block, std::size_t bytes) {
    {
        LiveBlocks& l = live();
        std::lock_guard<std::mutex> guard(l.lock);
        l.blocks.erase(reinterpret_cast<std::uintptr_t>(block));
    }
    munmap(block, bytes);
}

std::size_t memory_page_bytes() {
    static const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

void prepare_writes(std::vector<ByteRange> ranges) {
    static std::atomic<bool> unsupported{false};
    const auto page = static_cast<std::uintptr_t>(memory_page_bytes());
    if (unsupported || ranges.empty() || page == 0) return;
    // Whole pages, sorted and joined where they meet. Blocks are mapped in whole pages, so a
    // run joined from ranges of one block stays inside it; a run that is not wholly inside one
    // block of ours is left to fault in.
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> pages;
    for (const ByteRange& r : ranges) {
        if (r.end <= r.begin) continue;
        const auto lo = reinterpret_cast<std::uintptr_t>(r.begin);
        const auto hi = reinterpret_cast<std::uintptr_t>(r.end);
        pages.emplace_back(lo / page * page, (hi + page - 1) / page * page);
    }
    std::sort(pages.begin(), pages.end());
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> joined;
    for (const auto& p : pages) {
        if (!joined.empty() && p.first <= joined.back().second)
            joined.back().second = std::max(joined.back().second, p.second);
        else
            joined.push_back(p);
    }
    for (const auto& [lo, hi] : joined)
        if (in_live_block(lo, hi) &&
            madvise(reinterpret_cast<void*>(lo), hi - lo, kPopulateWrite) != 0 && errno == EINVAL) {
            unsupported = true;
            return;
        }
}

std::vector<RowRange> rows_in_use(const std::byte* first_row, std::ptrdiff_t rows,
                                  std::ptrdiff_t row_stride, std::ptrdiff_t row_bytes) {
    if (rows <= 0 || row_bytes <= 0) return {};
    const std::vector<RowRange> every_row{{0, rows}};
    if (row_stride <= 0) return every_row;
    const auto lo = reinterpret_cast<std::uintptr_t>(first_row);
    const std::uintptr_t hi = lo + static_cast<std::uintptr_t>((rows - 1) * row_stride + row_bytes);
    // Untouched memory is zero only where it was mapped zeroed and never written: in blocks
    // of our own. Memory of other kinds (the heap, files) tells nothing.
    if (!in_live_block(lo, hi)) return every_row;
    const auto page = static_cast<std::uintptr_t>(memory_page_bytes());
    if (page == 0) return every_row;
    const std::uintptr_t first_page = lo / page;
    std::vector<std::uint64_t> entries((hi - 1) / page - first_page + 1);
    if (!read_page_map(first_page, entries)) return every_row;
    // A page that is neither present nor swapped out was never handed out: it reads as zero.
    std::vector<RowRange> out;
    for (std::ptrdiff_t y = 0; y < rows; ++y) {
        const std::uintptr_t start = lo + static_cast<std::uintptr_t>(y * row_stride);
        const std::uintptr_t end = start + static_cast<std::uintptr_t>(row_bytes);
        bool touched = false;
        for (std::uintptr_t p = start / page; p <= (end - 1) / page && !touched; ++p)
            touched = (entries[p - first_page] & (kPresent | kSwapped)) != 0;
        if (!touched) continue;
        if (!out.empty() && out.back().end == y)
            out.back().end = y + 1;
        else
            out.push_back({y, y + 1});
    }
    return out;
}

}  // namespace tessarik
