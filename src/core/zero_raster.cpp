// The memory of the analysis rasters.
//
// A page raster is millions of bytes (one 64-bit cell per point of the page), and mostly zero.
// Each one takes memory mapped for it alone: the system hands that out zeroed, pages of it
// that are never written cost nothing, and it goes back to the system as soon as the raster
// goes. In the C library's heap, where the array library would put it, freed rasters stay with
// the process as holes between smaller allocations, so that parsing one document after another
// keeps the memory of the largest pile of rasters ever freed at once.
//
// A few freed rasters are kept for the next ones, cleared: clearing memory at hand costs less
// than taking fresh pages from the system one by one.
#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/ndarray.hpp"

namespace tessarik {

namespace {

using namespace py::literals;

// Smaller rasters (small table windows, tiny pages) are left to the array library. Under the
// address sanitizer every raster is: it checks reads and writes past a raster's end only in
// the heap it watches.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr std::size_t kOwnMemoryFrom = std::size_t{1} << 20;
// How much freed raster memory is kept for reuse.
constexpr std::size_t kKeptBytes = std::size_t{32} << 20;

struct Block {
    void* data;
    std::size_t bytes;
};

// Freed blocks kept for reuse. Only touched with the GIL held: rasters are made and freed
// by the interpreter.
struct KeptBlocks {
    std::vector<Block> blocks;
    std::size_t bytes = 0;
};

KeptBlocks& kept() {
    static KeptBlocks* k = new KeptBlocks();  // never destroyed: rasters may outlive statics
    return *k;
}

void* take(std::size_t bytes) {
    KeptBlocks& k = kept();
    for (std::size_t i = 0; i < k.blocks.size(); ++i) {
        if (k.blocks[i].bytes != bytes) continue;
        void* data = k.blocks[i].data;
        k.blocks.erase(k.blocks.begin() + static_cast<std::ptrdiff_t>(i));
        k.bytes -= bytes;
        std::memset(data, 0, bytes);
        return data;
    }
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    return data;
}

void give_back(void* block_ptr) {
    std::unique_ptr<Block> block(static_cast<Block*>(block_ptr));
    KeptBlocks& k = kept();
    if (k.bytes + block->bytes <= kKeptBytes) {
        k.blocks.push_back(*block);
        k.bytes += block->bytes;
        return;
    }
    munmap(block->data, block->bytes);
}

}  // namespace

py::array_t<std::int64_t> zero_raster(std::int64_t rows, std::int64_t cols) {
    std::size_t bytes = 0;
    const bool own = !kSanitized && rows > 0 && cols > 0 &&
                     !__builtin_mul_overflow(static_cast<std::size_t>(rows),
                                             static_cast<std::size_t>(cols) * sizeof(std::int64_t),
                                             &bytes) &&
                     bytes >= kOwnMemoryFrom;
    if (!own) {
        py::object zeros = py::module_::import("numpy").attr("zeros");
        return zeros(py::make_tuple(rows, cols), "dtype"_a = "int64");
    }
    auto block = std::make_unique<Block>(Block{take(bytes), bytes});
    auto* data = static_cast<std::int64_t*>(block->data);
    py::capsule owner;
    try {
        owner = py::capsule(block.get(), &give_back);
    } catch (...) {
        munmap(block->data, block->bytes);
        throw;
    }
    // The array's base owns the block from here on and gives it back when the last view goes.
    block.release();
    constexpr auto cell = static_cast<py::ssize_t>(sizeof(std::int64_t));
    return py::array_t<std::int64_t>({rows, cols}, {cols * cell, cell}, data, owner);
}

}  // namespace tessarik
