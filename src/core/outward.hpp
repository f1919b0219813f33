// Outward rounding of a rectangle: its left and top edges rounded down to whole numbers and
// its right and bottom edges up, so that the result covers every whole cell (a point of a
// page, a pixel of an image) the rectangle touches. A box's `rect`, the edges of its record,
// the clips that must cover it, and every box painted into a raster or mask round this way
// (drawn rules excepted: they take the PDF library's own rounding, see page/drawings.hpp).
//
// NaN and the infinities come out as they went in. What they become is each caller's
// conversion to its own type: Python's errors where `rect` and the records promise them, a
// clamped cell where a kernel paints coordinates from an untrusted PDF.
//
//   Outward o = round_outward(x, y, r, b);   // floor x and y, ceil r and b
#pragma once

#include <cmath>

namespace tessarik {

struct Outward {
    double x, y, r, b;
};

inline Outward round_outward(double x, double y, double r, double b) {
    return {std::floor(x), std::floor(y), std::ceil(r), std::ceil(b)};
}

}  // namespace tessarik
