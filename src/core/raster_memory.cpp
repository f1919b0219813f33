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

// The system's page map of this process (one 64-bit entry per memory page, telling whether it
// is present in memory or swapped out). The map is opened for each reading: a descriptor kept
// open could be closed by the host program and its number reused for another file.
bool read_system_page_map(std::uintptr_t first_page, std::vector<std::uint64_t>& entries) {
    const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    auto* out = reinterpret_cast<char*>(entries.data());
    const std::size_t want = entries.size() * sizeof(std::uint64_t);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = pread(fd, out + got, want - got,
                                static_cast<off_t>(first_page * sizeof(std::uint64_t) + got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    return got == want;
}

// Whether the page map, read through `read`, is to be trusted in this process: asked about a
// block of raster memory whose middle page was just written, it must read that page as
// present and the untouched pages on either side as neither present nor swapped out. A map
// that reports nothing (kernels that blank it), everything, or the pages of other addresses
// or another page size (emulators, binary translators) fails, and every row is walked.
bool page_map_proves_itself(PageMapReader read) {
    const std::size_t page = memory_page_bytes();
    if (read == nullptr || page == 0) return false;
    constexpr std::size_t kProbePages = 3;
    void* block = nullptr;
    try {
        block = map_raster_memory(kProbePages * page);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A raster row just written, between two that were never touched.
    *(static_cast<volatile std::int64_t*>(block) + page / sizeof(std::int64_t)) = 1;
    std::vector<std::uint64_t> entries(kProbePages);
    const bool readable = read(reinterpret_cast<std::uintptr_t>(block) / page, entries);
    unmap_raster_memory(block, kProbePages * page);
    const auto untouched = [](std::uint64_t e) { return (e & (kPresent | kSwapped)) == 0; };
    return readable && untouched(entries[0]) && (entries[1] & kPresent) != 0 &&
           untouched(entries[2]);
}

// The reader rows_in_use asks, and its verdict: checked at the first use in the process and
// again whenever a test puts another reader in. No lock is held over the check, which maps,
// writes and reads: a fork meanwhile would leave the child a lock it can never take. Threads
// that meet an unchecked verdict at once each check, and come to the same answer.
enum Verdict : int { kUnchecked, kTrusted, kRefused };
std::atomic<PageMapReader> page_map_reader{&read_system_page_map};
std::atomic<int> page_map_verdict{kUnchecked};

// The reader to use, or nullptr when the page map has not proved itself.
PageMapReader trusted_page_map() {
    const PageMapReader reader = page_map_reader.load();
    int verdict = page_map_verdict.load();
    if (verdict == kUnchecked) {
        const int found = page_map_proves_itself(reader) ? kTrusted : kRefused;
        if (page_map_verdict.compare_exchange_strong(verdict, found)) verdict = found;
    }
    return verdict == kTrusted ? reader : nullptr;
}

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
#ifndef MADV_POPULATE_WRITE
    // The system's headers know no such request: the memory faults in as it is written.
    (void)ranges;
#else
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
            madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE) != 0 &&
            errno == EINVAL) {
            // A kernel older than the request (Linux 5.14) refuses it: not asked again.
            unsupported = true;
            return;
        }
#endif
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
    const PageMapReader read = trusted_page_map();
    if (read == nullptr) return every_row;
    std::vector<std::uint64_t> entries((hi - 1) / page - first_page + 1);
    if (!read(first_page, entries)) return every_row;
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

bool page_map_trusted() { return trusted_page_map() != nullptr; }

void read_page_map_through(PageMapReader reader) {
    page_map_reader.store(reader != nullptr ? reader : &read_system_page_map);
    page_map_verdict.store(kUnchecked);
}

}  // namespace tessarik
