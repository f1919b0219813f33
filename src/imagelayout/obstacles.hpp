// Trimming a borderless element against an obstacle (a ruled table of its strip or a picture)
// so that it no longer runs into it. Only vertical extents are compared, except for the last
// rule, which asks whether the obstacle's centre lies inside the element:
//
//   Edges e{...}, o{...};
//   switch (trim_against(e, o)) { case Trimmed::top: ...; case Trimmed::bottom: ...; }
//
// Comparisons are exact. The element may come out with its bottom above its top.
#pragma once

namespace tessarik {

struct Edges {
    double x = 0, y = 0, r = 0, b = 0;
};

enum class Trimmed { none, top, bottom };

inline Trimmed trim_against(Edges& e, const Edges& o) {
    // The element's bottom runs into the obstacle: it ends just above it.
    if (o.y < e.b && e.b < o.b) {
        e.b = o.y - 1;
        return Trimmed::bottom;
    }
    // Its top starts inside the obstacle: it starts just below it.
    if (o.y <= e.y && e.y < o.b) {
        e.y = o.b + 1;
        return Trimmed::top;
    }
    // It encloses the obstacle's centre: it ends just above the obstacle.
    const double cx = (o.x + o.r) / 2, cy = (o.y + o.b) / 2;
    if (e.x <= cx && cx <= e.r && e.y <= cy && cy <= e.b) {
        e.b = o.y - 1;
        return Trimmed::bottom;
    }
    return Trimmed::none;
}

}  // namespace tessarik
