// QuarterTurn: a turn of a page by a multiple of 90 degrees, as the map of its coordinates.
//
// A PDF page that sets /Rotate is displayed turned, while the PDF library reports its text,
// drawings and images in the page's unrotated frame. The turn between the two frames swaps,
// mirrors and shifts coordinates and never scales them:
//
//   x' = sx * (swap ? y : x) + e,   y' = sy * (swap ? x : y) + f,   sx, sy in {+1, -1}
//
// so every coordinate takes one sign change and one addition, a rectangle maps onto a
// rectangle, and the inverse turn takes it back (to the last bit for whole numbers, within
// one rounding otherwise).
//
//   const auto turn = QuarterTurn::from_matrix(0, 1, -1, 0, 792, 0);  // PyMuPDF's 90 degrees
//   auto shown = turn->edges(std::array{x0, y0, x1, y1});             // left, top, right, bottom
//   auto back = turn->inverse().edges(shown);
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace tessarik {

struct QuarterTurn {
    bool swap = false;  // x' from y and y' from x: a turn by 90 or 270 degrees
    int sx = 1, sy = 1;
    double e = 0, f = 0;

    // The turn of the affine matrix (a, b, c, d, e, f) in the PDF library's order,
    // x' = a x + c y + e and y' = b x + d y + f; nothing when it is no quarter turn (a scale,
    // a shear, another angle).
    static std::optional<QuarterTurn> from_matrix(double a, double b, double c, double d,
                                                  double e, double f);

    bool identity() const { return !swap && sx == 1 && sy == 1 && e == 0 && f == 0; }
    bool operator==(const QuarterTurn&) const = default;
    QuarterTurn inverse() const;
    // The affine matrix (a, b, c, d, e, f) of the turn, in the order from_matrix takes.
    std::array<double, 6> matrix() const;

    // A point, and the four edges (left, top, right, bottom) of a rectangle, over any number
    // type with unary minus and addition, the shifts given in that type. The edges that become
    // the new left and right (top and bottom) are chosen by the signs, so a rectangle stays a
    // rectangle with left <= right wherever it had them, and an inverted one stays inverted.
    template <class T>
    std::array<T, 2> point(const T& x, const T& y, const T& shift_x, const T& shift_y) const {
        return {along(sx, swap ? y : x, shift_x), along(sy, swap ? x : y, shift_y)};
    }
    template <class T>
    std::array<T, 4> edges(const std::array<T, 4>& in, const T& shift_x, const T& shift_y) const {
        const T& x0 = swap ? in[1] : in[0];
        const T& x1 = swap ? in[3] : in[2];
        const T& y0 = swap ? in[0] : in[1];
        const T& y1 = swap ? in[2] : in[3];
        return {along(sx, sx > 0 ? x0 : x1, shift_x), along(sy, sy > 0 ? y0 : y1, shift_y),
                along(sx, sx > 0 ? x1 : x0, shift_x), along(sy, sy > 0 ? y1 : y0, shift_y)};
    }

    std::array<double, 2> point(double x, double y) const { return point<double>(x, y, e, f); }
    std::array<double, 4> edges(const std::array<double, 4>& in) const {
        return edges<double>(in, e, f);
    }
    // A direction (a writing direction, a vector between two points): turned, not shifted.
    std::array<double, 2> direction(double dx, double dy) const {
        return point<double>(dx, dy, 0.0, 0.0);
    }

private:
    template <class T>
    static T along(int sign, const T& v, const T& shift) {
        return (sign < 0 ? -v : v) + shift;
    }
};

// A line of text as the PDF library reports it: the direction it is written in and the number
// of characters written along it.
struct WrittenLine {
    double dx = 0, dy = 0;
    std::size_t chars = 0;
};

// Whether the text of `lines` reads along the frame `turn` leads to: more than half of its
// characters, each weighted by the line it stands in, run along +x once their line's direction
// is turned (within 45 degrees of it, both bounds excluded). Text without characters reads
// along no frame.
bool reads_along(const std::vector<WrittenLine>& lines, const QuarterTurn& turn);

}  // namespace tessarik
