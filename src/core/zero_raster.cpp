// New page rasters and kept masks: large ones in memory mapped for them alone
// (core/raster_memory.hpp), which the system hands out zeroed and takes back when the last view
// of the array goes; smaller ones (small table windows, tiny pages) from the array library.
//
// Freed rasters are not kept for reuse: memory kept would have to be cleared for the next
// raster, which touches every page of it, while fresh memory costs only the pages a raster
// writes, and most of a page raster is never written.
#include <pybind11/gil_safe_call_once.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/ndarray.hpp"
#include "core/raster_memory.hpp"

namespace tessarik {

namespace {

using namespace py::literals;

// Under the address sanitizer every raster comes from the array library: it checks reads and
// writes past a raster's end only in the heap it watches.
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

struct Block {
    void* data;
    std::size_t bytes;
};

void give_back(void* block_ptr) {
    std::unique_ptr<Block> block(static_cast<Block*>(block_ptr));
    unmap_raster_memory(block->data, block->bytes);
}

template <class T>
py::array_t<T> zero_array(std::int64_t rows, std::int64_t cols) {
    std::size_t row_bytes = 0, bytes = 0;
    if (rows > 0 && cols > 0 &&
        (__builtin_mul_overflow(static_cast<std::size_t>(cols), sizeof(T), &row_bytes) ||
         __builtin_mul_overflow(static_cast<std::size_t>(rows), row_bytes, &bytes) ||
         bytes > static_cast<std::size_t>(PTRDIFF_MAX)))
        throw py::value_error("a raster of " + std::to_string(rows) + " x " +
                              std::to_string(cols) + " cells is too large");
    const bool own = !kSanitized && rows > 0 && cols > 0 && bytes >= kOwnMemoryFrom;
    if (!own) {
        // numpy.zeros, looked up once: a page makes many small rasters.
        PYBIND11_CONSTINIT static py::gil_safe_call_once_and_store<py::object> numpy_zeros;
        const py::object& zeros =
            numpy_zeros
                .call_once_and_store_result(
                    [] { return py::module_::import("numpy").attr("zeros"); })
                .get_stored();
        return zeros(py::make_tuple(rows, cols), "dtype"_a = py::dtype::of<T>());
    }
    auto block = std::make_unique<Block>(Block{map_raster_memory(bytes), bytes});
    auto* data = static_cast<T*>(block->data);
    py::capsule owner;
    try {
        owner = py::capsule(block.get(), &give_back);
    } catch (...) {
        unmap_raster_memory(block->data, block->bytes);
        throw;
    }
    // The array's base owns the block from here on and gives it back when the last view goes.
    block.release();
    constexpr auto cell = static_cast<py::ssize_t>(sizeof(T));
    return py::array_t<T>({rows, cols}, {cols * cell, cell}, data, owner);
}

}  // namespace

py::array_t<std::int64_t> zero_raster(std::int64_t rows, std::int64_t cols) {
    return zero_array<std::int64_t>(rows, cols);
}

py::array_t<std::uint8_t> zero_mask(std::int64_t rows, std::int64_t cols) {
    return zero_array<std::uint8_t>(rows, cols);
}

}  // namespace tessarik
