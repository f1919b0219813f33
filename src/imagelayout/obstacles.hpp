// Trimming a borderless element against an obstacle (a ruled table of its strip or a picture)
// so that it no longer runs into it. Only vertical extents are compared, except for the last
// rule, which asks whether the element reaches over the obstacle's columns:
//
//   Edges e{...}, o{...};
//   switch (trim_against(e, o, text_only_below)) { case Trimmed::top: ...; ... }
//
// Comparisons are exact. The element may come out with its bottom above its top.
#pragma once

namespace tessarik {

struct Edges {
    double x = 0, y = 0, r = 0, b = 0;
};

enum class Trimmed { none, top, bottom };

// `text_only_below()` tells whether the element's own text lies below the obstacle and none
// above it; it is asked only of an element that reaches from above the obstacle to below it.
template <class TextOnlyBelow>
Trimmed trim_against(Edges& e, const Edges& o, TextOnlyBelow&& text_only_below) {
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
    // It reaches from above the obstacle to below it over some of its columns (a text band
    // the layout cut around a table cleared from its mask): it keeps the side its text lies
    // on, the upper one where it has text on both or neither.
    if (e.y < o.y && o.b <= e.b && e.x < o.r && o.x < e.r) {
        if (text_only_below()) {
            e.y = o.b + 1;
            return Trimmed::top;
        }
        e.b = o.y - 1;
        return Trimmed::bottom;
    }
    return Trimmed::none;
}

}  // namespace tessarik
