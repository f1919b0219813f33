#include "core/quarter_turn.hpp"

#include <cmath>

namespace tessarik {

namespace {

// The sign of a matrix entry that must be +1 or -1, 0 for any other value.
int unit_sign(double v) { return v == 1 ? 1 : v == -1 ? -1 : 0; }

}  // namespace

std::optional<QuarterTurn> QuarterTurn::from_matrix(double a, double b, double c, double d,
                                                    double e, double f) {
    if (!std::isfinite(e) || !std::isfinite(f)) return std::nullopt;
    QuarterTurn t;
    t.e = e, t.f = f;
    if (b == 0 && c == 0) {
        t.sx = unit_sign(a), t.sy = unit_sign(d);
    } else if (a == 0 && d == 0) {
        // x' = c y + e, y' = b x + f.
        t.swap = true;
        t.sx = unit_sign(c), t.sy = unit_sign(b);
    } else {
        return std::nullopt;
    }
    if (t.sx == 0 || t.sy == 0) return std::nullopt;
    return t;
}

QuarterTurn QuarterTurn::inverse() const {
    // x' = sx u + e gives u = sx x' - sx e, and likewise for y'; with swap u is y and v is x.
    QuarterTurn back;
    back.swap = swap;
    if (!swap) {
        back.sx = sx, back.e = -sx * e;
        back.sy = sy, back.f = -sy * f;
    } else {
        back.sx = sy, back.e = -sy * f;
        back.sy = sx, back.f = -sx * e;
    }
    return back;
}

std::array<double, 6> QuarterTurn::matrix() const {
    const double x_from_x = swap ? 0 : sx, y_from_y = swap ? 0 : sy;
    const double x_from_y = swap ? sx : 0, y_from_x = swap ? sy : 0;
    return {x_from_x, y_from_x, x_from_y, y_from_y, e, f};
}

bool reads_along(const std::vector<WrittenLine>& lines, const QuarterTurn& turn) {
    std::size_t along_x = 0, all = 0;
    for (const WrittenLine& line : lines) {
        all += line.chars;
        const auto [dx, dy] = turn.direction(line.dx, line.dy);
        if (dx > std::fabs(dy)) along_x += line.chars;
    }
    return 2 * along_x > all;
}

}  // namespace tessarik
