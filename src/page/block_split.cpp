// A raw text block cut by a rectangle: the characters whose centre lies inside it go one way,
// the rest the other, each part in the raw text dictionary's own form (lines of spans of
// characters), so that whatever reads raw blocks reads the parts alike.
#include <algorithm>

#include "core/box.hpp"
#include "page/analysis.hpp"

namespace tessarik {

namespace {

// The box of a raw line, span or character; its key made once, as it is read per character.
py::object bbox_of(py::handle item) {
    static const py::handle key_bbox = PyUnicode_InternFromString("bbox");
    return item[key_bbox];
}

// The bounds of the boxes ("bbox") of raw lines, spans or characters.
struct Bounds {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool set = false;

    void include(py::handle bbox) {
        const double b[4] = {as_double(bbox[py::int_(0)]), as_double(bbox[py::int_(1)]),
                             as_double(bbox[py::int_(2)]), as_double(bbox[py::int_(3)])};
        if (!set) {
            x0 = b[0], y0 = b[1], x1 = b[2], y1 = b[3];
            set = true;
            return;
        }
        x0 = std::min(x0, b[0]), y0 = std::min(y0, b[1]);
        x1 = std::max(x1, b[2]), y1 = std::max(y1, b[3]);
    }
    py::tuple tuple() const { return py::make_tuple(x0, y0, x1, y1); }
};

// A copy of a line or span mapping holding `items` under `key`, its box fitted to them.
py::dict with_items(py::handle mapping, const char* key, const py::list& items) {
    py::dict copy = py::reinterpret_steal<py::dict>(PyDict_Copy(mapping.ptr()));
    if (!copy) throw py::error_already_set();
    Bounds box;
    for (py::handle item : items) box.include(bbox_of(item));
    copy[key] = items;
    copy["bbox"] = box.tuple();
    return copy;
}

// One side's share of a mapping whose items (under `key`) were split: the mapping itself when
// all its items went one way, else a copy holding that side's items.
struct Sides {
    py::list inside, outside;

    void share_out(py::handle mapping, const char* key, const py::list& in_items,
                   const py::list& out_items) {
        if (in_items.empty()) {
            outside.append(mapping);
        } else if (out_items.empty()) {
            inside.append(mapping);
        } else {
            inside.append(with_items(mapping, key, in_items));
            outside.append(with_items(mapping, key, out_items));
        }
    }
};

// The rectangle, edges included, and whether a character other than white space fell in it.
struct Cut {
    double x, y, r, b;
    bool took_glyph = false;

    bool holds(py::handle ch) {
        py::object bbox = bbox_of(ch);
        const double cx = (as_double(bbox[py::int_(0)]) + as_double(bbox[py::int_(2)])) / 2;
        const double cy = (as_double(bbox[py::int_(1)]) + as_double(bbox[py::int_(3)])) / 2;
        if (!(x <= cx && cx <= r && y <= cy && cy <= b)) return false;
        // One glyph decides; the texts of the characters after it need not be read.
        if (!took_glyph) {
            py::object c = item_or_none(ch, "c");
            took_glyph = PyUnicode_Check(c.ptr()) && !blank_str(c.ptr());
        }
        return true;
    }
};

// The span's characters shared out between the sides of the cut.
void split_span(py::handle span, Cut& cut, Sides& spans) {
    py::object chars = PyDict_Check(span.ptr()) ? item_or_none(span, "chars") : py::none();
    py::list in_chars, out_chars;
    if (!chars.is_none())
        for (py::handle ch : chars) (cut.holds(ch) ? in_chars : out_chars).append(ch);
    spans.share_out(span, "chars", in_chars, out_chars);
}

}  // namespace

SplitLines split_block_lines(py::handle lines, double x, double y, double r, double b) {
    Cut cut{x, y, r, b};
    Sides sides;
    for (py::handle line : lines) {
        if (!PyDict_Check(line.ptr())) {
            sides.outside.append(line);
            continue;
        }
        Sides spans;
        py::object line_spans = item_or_none(line, "spans");
        if (!line_spans.is_none())
            for (py::handle span : line_spans) split_span(span, cut, spans);
        sides.share_out(line, "spans", spans.inside, spans.outside);
    }
    // White space alone is no share: the block stays whole.
    if (!cut.took_glyph) return {py::list(), py::list()};
    return {sides.inside, sides.outside};
}

py::object lines_bbox(py::handle lines) {
    Bounds box;
    for (py::handle line : lines) box.include(bbox_of(line));
    return box.set ? py::object(box.tuple()) : py::none();
}

}  // namespace tessarik
