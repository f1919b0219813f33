#include "core/raster_memory.hpp"

#include <sys/mman.h>

#include <new>

namespace tessarik {

void* map_raster_memory(std::size_t bytes) {
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    return data;
}

void unmap_raster_memory(void* block, std::size_t bytes) { munmap(block, bytes); }

}  // namespace tessarik
