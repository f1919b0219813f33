// The memory of page rasters.
//
// A page raster is millions of bytes (one 64-bit cell per point of the page) and mostly zero.
// Each one takes memory mapped for it alone: the system hands that out zeroed, a memory page
// of it that is never touched costs neither memory nor the time to fault it in, and all of it
// goes back to the system when the raster goes. (In the C library's heap, where the array
// library would put it, freed rasters stay with the process as holes between smaller
// allocations.)
//
//   void* block = map_raster_memory(bytes);            // zeroed, untouched
//   unmap_raster_memory(block, bytes);
#pragma once

#include <cstddef>

namespace tessarik {

// Zeroed memory of its own for one raster; std::bad_alloc when the system has none.
void* map_raster_memory(std::size_t bytes);
void unmap_raster_memory(void* block, std::size_t bytes);

}  // namespace tessarik
