#include "elements/page_reading.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/box.hpp"

namespace tessarik {

const PageReading* analysed_reading(py::handle page) {
    // Page is bound as a Box, and PageReading is not bound at all: reach it from the Box.
    if (!py::isinstance<Box>(page)) return nullptr;
    const auto* reading = dynamic_cast<const PageReading*>(&page.cast<const Box&>());
    return reading && reading->analysed_turn ? reading : nullptr;
}

QuarterTurn analysed_turn(py::handle page) {
    const PageReading* reading = analysed_reading(page);
    return reading ? *reading->analysed_turn : QuarterTurn{};
}

namespace {

// Whether a clip holds a glyph's box whole (within the library's single precision).
bool holds(const std::array<double, 4>& clip, const std::array<double, 4>& box) {
    constexpr double kSlack = 1e-3;
    return clip[0] - kSlack <= box[0] && clip[1] - kSlack <= box[1] &&
           box[2] <= clip[2] + kSlack && box[3] <= clip[3] + kSlack;
}

bool meet(const std::array<double, 4>& a, const std::array<double, 4>& b) {
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

// The page's characters as its text operations show them, turned into the frame it was
// analysed in; none where they cannot be read (no PDF page, a content stream the trace fails
// on), so that nothing is known of them.
ShownText shown_text(py::handle page, const QuarterTurn& turn) {
    ShownText out;
    const py::object own = py::getattr(page, "own", py::none());
    if (own.is_none()) return out;
    try {
        pymupdf::TracedText traced = pymupdf::traced_text(own);
        out.chars = std::move(traced.chars);
        out.clips = std::move(traced.clips);
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_Exception)) throw;
        return out;
    }
    if (!turn.identity())
        for (auto& [operation, clip] : out.clips) clip = turn.edges(clip);
    for (pymupdf::TracedChar& c : out.chars) {
        if (!turn.identity()) c.box = turn.edges(c.box);
        out.widest = std::max(out.widest, c.box[2] - c.box[0]);
        ++out.in_operation[c.operation];
        const auto clip = out.clips.find(c.operation);
        if (clip != out.clips.end() && !holds(clip->second, c.box))
            out.cutting_clips.push_back(clip->second);
    }
    std::sort(out.cutting_clips.begin(), out.cutting_clips.end());
    out.cutting_clips.erase(std::unique(out.cutting_clips.begin(), out.cutting_clips.end()),
                            out.cutting_clips.end());
    std::sort(out.chars.begin(), out.chars.end(), [](const auto& a, const auto& b) {
        return a.code != b.code ? a.code < b.code : a.box[0] < b.box[0];
    });
    return out;
}

// The operation that shows a character of code `q.code` whose box holds q's centre, the
// nearest of several: among the characters of that code point whose left edge lies at most
// the widest box left of it.
ShownBy shown_at(const ShownText& text, const CharAt& q) {
    auto by_place = [](const pymupdf::TracedChar& c, std::pair<char32_t, double> key) {
        return c.code != key.first ? c.code < key.first : c.box[0] < key.second;
    };
    auto it = std::lower_bound(text.chars.begin(), text.chars.end(),
                               std::pair{q.code, q.x - text.widest}, by_place);
    ShownBy out;
    double nearest = std::numeric_limits<double>::infinity();
    for (; it != text.chars.end() && it->code == q.code && it->box[0] <= q.x; ++it) {
        const auto& [x0, y0, x1, y1] = it->box;
        if (!(q.x <= x1 && y0 <= q.y && q.y <= y1)) continue;
        const double d = std::hypot((x0 + x1) / 2 - q.x, (y0 + y1) / 2 - q.y);
        if (d < nearest) nearest = d, out.operation = it->operation;
    }
    if (out.operation >= 0) {
        out.chars = text.in_operation.at(out.operation);
        if (const auto clip = text.clips.find(out.operation); clip != text.clips.end())
            out.clip = clip->second;
    }
    return out;
}

}  // namespace

ShownRun text_operations(py::handle page_in, const std::vector<CharAt>& chars,
                         const std::array<double, 4>& area) {
    ShownRun out;
    out.chars.resize(chars.size());
    // Held, as reading the page's fields can run a caller's code, which may drop it.
    const py::object page = py::reinterpret_borrow<py::object>(page_in);
    const PageReading* reading = analysed_reading(page);
    if (!reading || chars.empty()) return out;
    if (!reading->shown_text) {
        const QuarterTurn turn = *reading->analysed_turn;
        ShownText text = shown_text(page, turn);
        reading = analysed_reading(page);  // the caller's code may have parsed it anew
        if (!reading) return out;
        reading->shown_text = std::move(text);
    }
    const ShownText& text = *reading->shown_text;
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (chars[i].code != 0) out.chars[i] = shown_at(text, chars[i]);
    for (const auto& clip : text.cutting_clips)
        if (meet(clip, area)) out.cutting_clips.push_back(clip);
    return out;
}

}  // namespace tessarik
