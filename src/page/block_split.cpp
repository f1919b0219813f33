// A raw text block cut by a rectangle: the characters whose centre lies inside it go one way,
// the rest the other, each part in the raw text dictionary's own form (lines of spans of
// characters), so that whatever reads raw blocks reads the parts alike.
#include <algorithm>

#include "page/analysis.hpp"

namespace tessarik {

namespace {

py::object get_or_none(py::handle mapping, const char* key) {
    PyObject* v = PyDict_Check(mapping.ptr()) ? PyDict_GetItemString(mapping.ptr(), key) : nullptr;
    if (v) return py::reinterpret_borrow<py::object>(v);
    if (PyDict_Check(mapping.ptr())) return py::none();
    return mapping.attr("get")(key);
}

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
    for (py::handle item : items) box.include(item[py::str("bbox")]);
    copy[key] = items;
    copy["bbox"] = box.tuple();
    return copy;
}

// Whether a character's text is more than white space.
bool is_glyph(py::handle c) {
    if (!PyUnicode_Check(c.ptr())) return false;
    const int kind = PyUnicode_KIND(c.ptr());
    const void* data = PyUnicode_DATA(c.ptr());
    for (Py_ssize_t i = 0; i < PyUnicode_GET_LENGTH(c.ptr()); ++i)
        if (!Py_UNICODE_ISSPACE(PyUnicode_READ(kind, data, i))) return true;
    return false;
}

// Appends `mapping` to the side all its items went to, or a copy with its share to each side.
void share_out(py::handle mapping, const char* key, py::list& in_items, py::list& out_items,
               py::list& inside, py::list& outside) {
    if (in_items.empty()) {
        outside.append(mapping);
    } else if (out_items.empty()) {
        inside.append(mapping);
    } else {
        inside.append(with_items(mapping, key, in_items));
        outside.append(with_items(mapping, key, out_items));
    }
}

}  // namespace

SplitLines split_block_lines(py::handle lines, double x, double y, double r, double b) {
    SplitLines out;
    bool any_glyph = false;  // a character inside that is not white space
    for (py::handle line : lines) {
        if (!PyDict_Check(line.ptr())) {
            out.outside.append(line);
            continue;
        }
        py::list in_spans, out_spans;
        py::object spans = get_or_none(line, "spans");
        for (py::handle span : spans.is_none() ? py::list() : spans) {
            py::object chars = get_or_none(span, "chars");
            py::list in_chars, out_chars;
            if (PyDict_Check(span.ptr()) && !chars.is_none())
                for (py::handle ch : chars) {
                    py::object bbox = ch[py::str("bbox")];
                    const double cx = (as_double(bbox[py::int_(0)]) + as_double(bbox[py::int_(2)])) / 2;
                    const double cy = (as_double(bbox[py::int_(1)]) + as_double(bbox[py::int_(3)])) / 2;
                    const bool in = x <= cx && cx <= r && y <= cy && cy <= b;
                    (in ? in_chars : out_chars).append(ch);
                    if (in && is_glyph(get_or_none(ch, "c"))) any_glyph = true;
                }
            share_out(span, "chars", in_chars, out_chars, in_spans, out_spans);
        }
        share_out(line, "spans", in_spans, out_spans, out.inside, out.outside);
    }
    // White space alone is no share: the block stays whole.
    if (!any_glyph) {
        out.inside = py::list();
        out.outside = py::reinterpret_borrow<py::list>(lines);
    }
    return out;
}

py::object lines_bbox(py::handle lines) {
    Bounds box;
    for (py::handle line : lines) box.include(line[py::str("bbox")]);
    return box.set ? py::object(box.tuple()) : py::none();
}

}  // namespace tessarik
