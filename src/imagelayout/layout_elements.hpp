// What the image layout's steps share about the elements they make: a box's pixel rectangle
// and the raster windows tables keep onto the masks they were found in.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/box.hpp"
#include "core/cell_box.hpp"
#include "core/ndarray.hpp"
#include "imagelayout/ruled_tables.hpp"

namespace tessarik {

// The box's `rect` (rounded outwards, with Python's errors) as an inclusive pixel rectangle.
inline TableRect pixel_rect(const Box& box) {
    const Rect o = round_outward(box.rect_edges());
    return {o.x.to_int64(), o.y.to_int64(), o.r.to_int64(), o.b.to_int64()};
}

// The window of a mask over the rows and columns of an inclusive rectangle: a view.
inline py::object mask_window(py::handle mask, const TableRect& t) {
    return window_view(mask, t.y, t.b + 1, t.x, t.r + 1);
}

// The drawn rules (ImageLayout::drawn_rules) under a table's rectangle, in its window's
// cells: a table's `drawn_rules`.
inline std::optional<std::vector<CellBox>> drawn_window(
    const std::optional<std::vector<CellBox>>& drawn, const TableRect& t) {
    if (!drawn) return std::nullopt;
    return boxes_in_window(*drawn, {t.x, t.y, t.r, t.b});
}

}  // namespace tessarik
