// What becomes of a vector drawing of a PDF page: nothing, a picture, or a painted rule.
//
// A drawing is judged by its own rectangle, by the integer rectangle the PDF library gives its
// bounds and by the first component of its fill colour:
//
//   PictureBox own{x0, y0, x1, y1};                   // the drawing's bounds
//   CellBox r = drawing_cells(x0, y0, x1, y1);        // the library's integer rectangle
//   switch (classify_drawing(own, r, fill)) { ... }
//   PictureBox p = padded_picture(r);                 // a drawn picture's area
//   if (merges_into(earlier, p)) ...                  // overlap at least 8 points high
//
// A drawing is one path, and producers group strokes into paths as they please (a table's rules
// one row to a path, a whole grid in one path). Where a path is made of straight axis-parallel
// pieces, each piece is judged as a drawing of its own (drawing_marks), so that a page reads
// the same whichever way its strokes were grouped.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "page/cells.hpp"

namespace tessarik {

// The PDF library's integer rectangle of a drawing's bounds (MuPDF's fz_round_rect): the
// single-precision edges moved in by 0.001 before they are rounded outwards, so that a rule
// drawn at 100.0004 does not grow by a whole point, then clamped to +-2^24. The drawing's
// edges are numbered as in the library: x1 and y1 are the right and bottom edges, not
// included-cell indices; `CellBox` only carries the four integers.
CellBox drawing_cells(double x0, double y0, double x1, double y1);

// The width and height of such a rectangle, never negative.
inline std::int64_t cells_width(const CellBox& r) { return r.x1 > r.x0 ? r.x1 - r.x0 : 0; }
inline std::int64_t cells_height(const CellBox& r) { return r.y1 > r.y0 ? r.y1 - r.y0 : 0; }

// A picture's rectangle in page points; also a drawing's own (unrounded) bounds.
struct PictureBox {
    double x = 0, y = 0, r = 0, b = 0;
    friend bool operator==(const PictureBox&, const PictureBox&) = default;
};

enum class DrawingKind {
    too_small,  // width + height below 5: dots and specks
    filled,     // a filled shape that is no thin bar: backgrounds, boxes, filled pictures
    picture,    // more than 20 points wide and high
    rule,       // painted into the ruling raster
};

// `own` is the drawing's bounds and `cells` their integer rectangle (drawing_cells); `fill` is
// the first component of the fill colour, 0 for a drawing without fill; only a positive first
// component counts as filled (black does not). A filled drawing survives only as a thin bar:
// its side ratio at least 10 (or at most 0.1) and its short side at most 10. One of height 0
// has no ratio and is such a bar.
//
// The side ratio is that of the drawing's own rectangle: rounding outwards widens a rule 0.45
// points thick to 1 or 2 points by where it sits, which would take a short rule for a filled
// shape. Edges within the library's tolerance of a whole point stand on it, so a drawing on
// whole points is judged as its integer rectangle. Sizes (specks, short side, pictures) are
// those of the integer rectangle, which is also what is painted.
DrawingKind classify_drawing(const PictureBox& own, const CellBox& cells, double fill);

// One item of a drawing's path as the PDF library lists it: a line (2 points), a rectangle (its
// two corners), a quadrilateral (4 corners) or a curve (4 points).
struct PathItem {
    enum class Kind { line, rect, quad, curve };
    struct Point {
        double x = 0, y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    Kind kind = Kind::line;
    std::vector<Point> points;
};

// The marks a drawing stands for when its path is made of straight axis-parallel pieces only
// (lines, rectangles, quadrilaterals that are rectangles): the bounds of each mark, as the
// library would bound it drawn on its own. A stroked path marks every piece, but for the four
// lines of a closed rectangle, which are one mark as the rectangle is; a filled path (with or
// without a stroke) fills areas, so its rectangles are marks and each run of joined lines (one
// outline) is one mark. Nothing for a path with a curve or a slanted line, or one that makes
// fewer than two marks: such a drawing is judged whole.
std::optional<std::vector<PictureBox>> drawing_marks(const std::vector<PathItem>& items,
                                                     bool filled);

// A picture's rectangle cut to the page's box (it may be padded beyond the page).
PictureBox clip_to(const PictureBox& picture, const PictureBox& page);

// The area a drawn picture stands for: its drawing's rectangle widened by a fifth of its width
// on each side, raised by a quarter of its height plus 10 points (captions and titles above a
// chart belong to it) and lowered by a fifth of its height.
PictureBox padded_picture(const CellBox& drawing);

// Whether a new drawn picture belongs to an earlier picture: their rectangles overlap strictly
// and the overlap is at least 8 points high, whatever its width.
bool merges_into(const PictureBox& earlier, const PictureBox& drawn);

}  // namespace tessarik
