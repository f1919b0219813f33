#include "page/drawings.hpp"

#include <algorithm>
#include <cmath>

namespace tessarik {

namespace {

// The library's bound on integer coordinates (MuPDF's MAX_SAFE_INT).
constexpr float kSafeInt = 16777216.0f;

std::int64_t safe_int(float f) {
    if (std::isnan(f)) return 0;
    return static_cast<std::int64_t>(std::clamp(f, -kSafeInt, kSafeInt));
}

// An edge this close to a whole point stands on it, in the library's rounding and here.
constexpr float kWholeTolerance = 0.001f;

// A side of a drawing's own rectangle, each edge within the tolerance of its whole point (the
// integer rectangle's edge) taken as that point.
double own_side(double lo, double hi, std::int64_t cell_lo, std::int64_t cell_hi) {
    const auto on_cell = [](double edge, std::int64_t cell) {
        const auto whole = static_cast<double>(cell);
        return std::fabs(edge - whole) <= kWholeTolerance ? whole : edge;
    };
    return std::max(on_cell(hi, cell_hi) - on_cell(lo, cell_lo), 0.0);
}

// A line counts as axis-parallel when it strays less than this across its length: the rule it
// draws covers the same raster cells as a straight one, give or take one.
constexpr double kStraightTolerance = 1.0;

bool axis_parallel(const PathItem::Point& a, const PathItem::Point& b) {
    return std::fabs(a.x - b.x) < kStraightTolerance || std::fabs(a.y - b.y) < kStraightTolerance;
}

// The bounds of points.
PictureBox bounds(const std::vector<PathItem::Point>& points) {
    PictureBox box{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const PathItem::Point& p : points) {
        box.x = std::min(box.x, p.x);
        box.y = std::min(box.y, p.y);
        box.r = std::max(box.r, p.x);
        box.b = std::max(box.b, p.y);
    }
    return box;
}

// Whether an item is a straight axis-parallel piece: a line along an axis, a rectangle, or a
// quadrilateral whose sides run along the axes.
bool straight_piece(const PathItem& item) {
    const auto& p = item.points;
    for (const PathItem::Point& q : p)
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    switch (item.kind) {
        case PathItem::Kind::line:
            return p.size() == 2 && axis_parallel(p[0], p[1]);
        case PathItem::Kind::rect:
            return p.size() == 2;
        case PathItem::Kind::quad:
            // Corners in the library's order: upper left, upper right, lower left, lower right.
            return p.size() == 4 && axis_parallel(p[0], p[1]) && axis_parallel(p[0], p[2]) &&
                   axis_parallel(p[1], p[3]) && axis_parallel(p[2], p[3]);
        case PathItem::Kind::curve:
            return false;
    }
    return false;
}

}  // namespace

std::optional<std::vector<PictureBox>> drawing_marks(const std::vector<PathItem>& items,
                                                     bool filled) {
    for (const PathItem& item : items)
        if (!straight_piece(item)) return std::nullopt;
    std::vector<PictureBox> marks;
    // The lines joined end to start so far: one outline.
    std::vector<const PathItem*> run;
    auto close_run = [&] {
        if (run.empty()) return;
        // A filled outline fills one area; a stroked one is as many strokes as it has lines,
        // unless it is the outline of a rectangle, which the library reports so whenever it
        // draws it through a quarter turn.
        const bool closed_box = run.size() == 4 && run.back()->points[1] == run.front()->points[0];
        if (filled || closed_box) {
            std::vector<PathItem::Point> outline;
            for (const PathItem* line : run)
                outline.insert(outline.end(), line->points.begin(), line->points.end());
            marks.push_back(bounds(outline));
        } else {
            for (const PathItem* line : run) marks.push_back(bounds(line->points));
        }
        run.clear();
    };
    for (const PathItem& item : items) {
        const bool joins = item.kind == PathItem::Kind::line &&
                           (run.empty() || run.back()->points[1] == item.points[0]);
        if (!joins) close_run();
        if (item.kind == PathItem::Kind::line) {
            run.push_back(&item);
            continue;
        }
        marks.push_back(bounds(item.points));
    }
    close_run();
    if (marks.size() < 2) return std::nullopt;
    return marks;
}

PictureBox clip_to(const PictureBox& p, const PictureBox& page) {
    // Not std::clamp: a damaged page box may be inverted.
    const auto cut = [](double v, double lo, double hi) { return std::min(std::max(v, lo), hi); };
    return {cut(p.x, page.x, page.r), cut(p.y, page.y, page.b), cut(p.r, page.x, page.r),
            cut(p.b, page.y, page.b)};
}

CellBox drawing_cells(double x0, double y0, double x1, double y1) {
    // The library keeps coordinates in single precision and rounds them there.
    const auto f = [](double v) { return static_cast<float>(v); };
    return {safe_int(std::floor(f(x0) + kWholeTolerance)),
            safe_int(std::floor(f(y0) + kWholeTolerance)),
            safe_int(std::ceil(f(x1) - kWholeTolerance)),
            safe_int(std::ceil(f(y1) - kWholeTolerance))};
}

DrawingKind classify_drawing(const PictureBox& own, const CellBox& cells, double fill) {
    const std::int64_t width = cells_width(cells), height = cells_height(cells);
    if (width + height < 5) return DrawingKind::too_small;
    if (fill > 0) {
        const double w = own_side(own.x, own.r, cells.x0, cells.x1);
        const double h = own_side(own.y, own.b, cells.y0, cells.y1);
        const bool square_ish = h > 0 && 0.1 < w / h && w / h < 10;
        if (square_ish || std::min(width, height) > 10) return DrawingKind::filled;
    }
    if (width > 20 && height > 20) return DrawingKind::picture;
    return DrawingKind::rule;
}

PictureBox padded_picture(const CellBox& d) {
    const auto w = static_cast<double>(cells_width(d));
    const auto h = static_cast<double>(cells_height(d));
    return {static_cast<double>(d.x0) - w / 5, static_cast<double>(d.y0) - h / 4 - 10,
            static_cast<double>(d.x1) + w / 5, static_cast<double>(d.y1) + h / 5};
}

bool merges_into(const PictureBox& earlier, const PictureBox& drawn) {
    const double left = std::max(earlier.x, drawn.x), right = std::min(earlier.r, drawn.r);
    const double top = std::max(earlier.y, drawn.y), bottom = std::min(earlier.b, drawn.b);
    return right > left && bottom > top && bottom - top >= 8;
}

}  // namespace tessarik
