// What the image layout's steps share about the elements they make: a box's pixel rectangle
// and the raster windows tables keep onto the masks they were found in.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

#include "core/box.hpp"
#include "core/ndarray.hpp"
#include "imagelayout/ruled_tables.hpp"

namespace tessarik {

// The box's `rect`: left and top rounded down, right and bottom up, all inclusive.
inline TableRect pixel_rect(const Box& box) {
    return {box.x.floor().int_value(), box.y.floor().int_value(), box.r.ceil().int_value(),
            box.b.ceil().int_value()};
}

// The window of a mask over the rows and columns of an inclusive rectangle: a view.
inline py::object mask_window(py::handle mask, const TableRect& t) {
    return window_view(mask, t.y, t.b + 1, t.x, t.r + 1);
}

}  // namespace tessarik
