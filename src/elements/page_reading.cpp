#include "elements/page_reading.hpp"

#include <cmath>
#include <limits>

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

const std::vector<pymupdf::TracedChar>& traced(const PageReading& reading, py::handle page) {
    if (!reading.traced_chars) {
        std::vector<pymupdf::TracedChar> chars = pymupdf::traced_chars(page.attr("own"));
        if (const QuarterTurn& turn = *reading.analysed_turn; !turn.identity())
            for (pymupdf::TracedChar& c : chars) c.box = turn.edges(c.box);
        reading.traced_chars = std::move(chars);
    }
    return *reading.traced_chars;
}

}  // namespace

std::vector<std::int64_t> text_operations(py::handle page, const std::vector<CharAt>& chars) {
    std::vector<std::int64_t> out(chars.size(), -1);
    const PageReading* reading = analysed_reading(page);
    if (!reading || chars.empty()) return out;
    const std::vector<pymupdf::TracedChar>& shown = traced(*reading, page);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const CharAt& q = chars[i];
        double nearest = std::numeric_limits<double>::infinity();
        for (const pymupdf::TracedChar& c : shown) {
            const auto& [x0, y0, x1, y1] = c.box;
            if (c.code != q.code || !(x0 <= q.x && q.x <= x1 && y0 <= q.y && q.y <= y1)) continue;
            const double d = std::hypot((x0 + x1) / 2 - q.x, (y0 + y1) / 2 - q.y);
            if (d < nearest) nearest = d, out[i] = c.operation;
        }
    }
    return out;
}

}  // namespace tessarik
