/*
 * Defines the Python Box class, a rectangle of four Num edges (x, y, r, b) over a list of
 * characters, along with the helpers its methods and other modules use. A box is built either from
 * four explicit edges or from its characters' bounds rounded outwards, and it keeps the caller's
 * character list only when that list is non-empty; otherwise chars() makes a list on first read.
 * init_box registers the fields, the geometry, the record and loading methods, and the operators;
 * several operators reach include_box, intersect and include_point by attribute, so a subclass
 * that overrides them changes the operators too. load_span turns a raw text span into Char
 * objects, and SpanReader picks between that loader and a replacement set on the class by
 * comparing against the entry init_box stores last. The own_* helpers read character texts
 * directly for exact Box and Char types and return nothing for any other shape, so callers can
 * fall back to slower handling.
 */
#include "core/box.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "core/char.hpp"
#include "core/outward.hpp"

namespace tessarik {

namespace {

// A missing attribute raises from pybind11's attribute lookup; the value is converted by
// Num::from_python.
Num num_attr(py::handle obj, const char* name) { return Num::from_python(obj.attr(name)); }

// The hash of the edge tuple. A NaN edge hashes as 0 (the interpreter would hash each new
// float object apart, and the edges are new objects on every read).
py::ssize_t box_hash(const Box& b) {
    // Integer edges pass through unchanged; only a non-integer NaN is replaced, so a box with a
    // NaN edge hashes the same on every read.
    auto edge = [](const Num& n) -> py::object {
        if (!n.is_int() && std::isnan(n.value())) return py::int_(0);
        return n.to_python();
    };
    return py::hash(py::make_tuple(edge(b.x), edge(b.y), edge(b.r), edge(b.b)));
}

// `a <= b <= c ...` evaluated left to right, stopping at the first false link; each value is
// read only when its link is reached, as Python's chained comparison does.
template <class... Values>
bool chain_le(const Values&... values) {
    // Once holds is false, later values are neither read nor compared; started marks the first
    // value, which has no predecessor to compare with.
    bool holds = true;
    bool started = false;
    Num prev;
    auto link = [&](const auto& v) {
        if (!holds) return;
        Num cur;
        // A callable value (a thunk reading an item) is invoked only here, so its read happens
        // only when its link is reached; a plain Num is copied.
        if constexpr (std::is_invocable_v<decltype(v)>)
            cur = v();
        else
            cur = v;
        // The link fails whenever prev <= cur does not hold; e.g. chain_le(0, 12, 5, 10) passes 0
        // <= 12, fails at 12 <= 5, and never reads 10.
        if (started && !(prev <= cur)) holds = false;
        prev = cur;
        started = true;
    };
    (link(values), ...);
    return holds;
}

// Each edge goes through to_real, so the results of box arithmetic are stored as reals even when
// every operand was an integer.
std::unique_ptr<Box> new_box(py::handle chars, Num x, Num y, Num r, Num b) {
    return std::make_unique<Box>(chars, Rect{x.to_real(), y.to_real(), r.to_real(), b.to_real()});
}

// A box's characters handed to a new box: its list, or none while it has no list of its own
// (the new box then makes its own, as it would for the empty list).
py::handle shared_chars(const Box& a) {
    // When a list exists, the new box holds that very list object, so characters appended through
    // one box show in the other.
    const py::handle own = a.chars_if_made();
    return own ? own : py::handle(Py_None);
}

}  // namespace

// A Box's edges are read directly; any other object is read through its x, y, r and b attributes.
Rect Rect::of(py::handle obj) {
    if (py::isinstance<Box>(obj)) return py::cast<const Box&>(obj).rect_edges();
    return {num_attr(obj, "x"), num_attr(obj, "y"), num_attr(obj, "r"), num_attr(obj, "b")};
}

// Only a non-empty list is kept; for None or an empty list the result is null, so chars() later
// makes a fresh list and later appends to a given empty list do not reach the box.
py::object Box::own_chars(py::handle chars) {
    if (!chars.is_none() && PyList_Check(chars.ptr()) && PyList_GET_SIZE(chars.ptr()) > 0)
        return py::reinterpret_borrow<py::object>(chars);
    return py::object();
}

// chars_ is made on first read, so a box built with [] returns a list distinct from the one it was
// given.
const py::object& Box::chars() const {
    if (!chars_) chars_ = py::list();
    return chars_;
}

Box::Box(py::handle chars_in, const py::tuple& coords) {
    require_list(chars_in, "chars");
    // Four or more coordinates set the edges as floats, and any beyond the fourth are ignored;
    // with fewer, the edges come from the characters.
    if (coords.size() > 3) {
        x = Num::as_float(coords[0]);
        y = Num::as_float(coords[1]);
        r = Num::as_float(coords[2]);
        b = Num::as_float(coords[3]);
    } else if (!chars_in.is_none() && PyList_GET_SIZE(chars_in.ptr()) > 0) {
        bool first = true;
        for (py::handle ch : chars_in) {
            // The first character sets all four edges; each later one widens them, e.g. chars
            // (1.2, 3, 4.5, 6) and (2, 1.5, 7.1, 5) give (1.2, 1.5, 7.1, 6) before rounding.
            const Rect e = Rect::of(ch);
            x = first ? e.x : min(x, e.x);
            y = first ? e.y : min(y, e.y);
            r = first ? e.r : max(r, e.r);
            b = first ? e.b : max(b, e.b);
            first = false;
        }
        // The bounds are rounded outwards and stored as integer Nums, so such a box reports int
        // edges to Python.
        const Rect o = round_outward(Rect{x, y, r, b});
        x = Num::integer(o.x.to_int64());
        y = Num::integer(o.y.to_int64());
        r = Num::integer(o.r.to_int64());
        b = Num::integer(o.b.to_int64());
    }
    chars_ = own_chars(chars_in);
}

// Edges are taken as given, with no rounding.
Box::Box(py::handle chars_in, const Rect& rect) : x(rect.x), y(rect.y), r(rect.r), b(rect.b) {
    require_list(chars_in, "chars");
    chars_ = own_chars(chars_in);
}

// An exact Char has its str field read in C++; any other object goes through its str attribute.
py::object char_str(py::handle ch) {
    if (py::isinstance<Char>(ch)) return py::cast<const Char&>(ch).str;
    return ch.attr("str");
}

// A box whose list was never made yields "" without making one; PyUnicode_Join raises if any part
// is not a str, and a null result becomes error_already_set.
py::object Box::text() {
    py::list parts;
    if (chars_)
        for (py::handle ch : chars_) parts.append(char_str(ch));
    auto joined = py::reinterpret_steal<py::object>(PyUnicode_Join(py::str("").ptr(), parts.ptr()));
    if (!joined) throw py::error_already_set();
    return joined;
}

// Each coordinate is compared on its own; e.g. box (0, 0, 10, 10) with point (12, -3) becomes (0,
// -3, 12, 10), and a point inside changes nothing.
void Box::include_point(Num px, Num py_) {
    if (px < x) x = px;
    if (py_ < y) y = py_;
    if (px > r) r = px;
    if (py_ > b) b = py_;
}

// The comparison is strict, so (0, 0, 10, 10) and (10, 0, 20, 10) do not intersect: min r is 10
// and max x is 10.
bool Box::is_intersect(const Rect& o) const {
    return min(r, o.r) > max(x, o.x) && min(b, o.b) > max(y, o.y);
}

// For a Box, all four edges are read up front through Rect::of.
bool is_intersect(const Box& self, py::handle o) {
    if (py::isinstance<Box>(o)) return self.is_intersect(Rect::of(o));
    // The vertical edges are read only when the horizontal test passes.
    if (!(min(self.r, num_attr(o, "r")) > max(self.x, num_attr(o, "x")))) return false;
    return min(self.b, num_attr(o, "b")) > max(self.y, num_attr(o, "y"));
}

// chars_ is the only Python reference reported to the garbage collector; Py_VISIT skips a null
// pointer.
int Box::visit_refs(visitproc visit, void* arg) const {
    Py_VISIT(chars_.ptr());
    return 0;
}

// After clearing, chars_ holds None rather than null, so chars() returns None instead of making a
// list.
void Box::clear_refs() { chars_ = py::none(); }

// These are the unrounded edges in x, y, r, b order, as __getitem__ indexes them.
py::tuple edges_tuple(const Rect& e) {
    return py::make_tuple(e.x.to_python(), e.y.to_python(), e.r.to_python(), e.b.to_python());
}

// Integer edges are kept as they are; only real edges take the rounded value, still as Num::real,
// so callers convert them with to_int_py.
Rect round_outward(const Rect& e) {
    const Outward o = round_outward(e.x.value(), e.y.value(), e.r.value(), e.b.value());
    const auto kept = [](const Num& edge, double rounded) {
        return edge.is_int() ? edge : Num::real(rounded);
    };
    return {kept(e.x, o.x), kept(e.y, o.y), kept(e.r, o.r), kept(e.b, o.b)};
}

py::tuple rounded_edges(const Rect& e) {
    const Rect o = round_outward(e);
    return py::make_tuple(o.x.to_int_py(), o.y.to_int_py(), o.r.to_int_py(), o.b.to_int_py());
}

// The rounded edges are written under the keys x, y, r and b of the record.
void put_record_edges(py::dict& rec, const Rect& e) {
    const Rect o = round_outward(e);
    rec["x"] = o.x.to_int_py();
    rec["y"] = o.y.to_int_py();
    rec["r"] = o.r.to_int_py();
    rec["b"] = o.b.to_int_py();
}

// text and type are read as attributes, so a subclass's overrides of them appear in the record.
py::dict base_record(py::handle self) {
    py::dict rec;
    put_record_edges(rec, Rect::of(self));
    rec["str"] = self.attr("text");
    rec["type"] = self.attr("type");
    return rec;
}

py::dict base_record_without_str(py::handle self) {
    py::dict rec = base_record(self);
    // base_record always sets "str", so the deletion finds it; a failure still raises.
    if (PyDict_DelItemString(rec.ptr(), "str") != 0) throw py::error_already_set();
    return rec;
}

namespace {

// Three cases depend on o: a number matches if it equals any edge (box (0, 0, 10, 10) contains 10
// but not 5); a Box must lie within the edges, inclusive; any other object is a sequence.
bool contains(const Box& box, py::handle o) {
    if (py::hasattr(o, "__float__")) {
        for (const Num& edge : {box.x, box.y, box.r, box.b})
            if (py_eq(o, edge.to_python())) return true;
        return false;
    }
    if (py::isinstance<Box>(o)) {
        const Rect e = Rect::of(o);
        return chain_le(box.x, e.x, e.r, box.r) && chain_le(box.y, e.y, e.b, box.b);
    }
    // An object without a length raises TypeError here.
    const Py_ssize_t n = PyObject_Length(o.ptr());
    if (n < 0) throw py::error_already_set();
    auto item = [&](Py_ssize_t i) {
        // Each item is wrapped in a thunk so it is read only when chain_le reaches it; item(-1) is
        // the last item, which is b for a four-item rectangle.
        return [&o, i] { return Num::from_python(o[py::int_(i)]); };
    };
    if (n == 4)
        return chain_le(box.x, item(0), item(2), box.r) &&
               chain_le(box.y, item(1), item(-1), box.b);
    // Any length other than 4 is read as a point from items 0 and 1; a sequence shorter than two
    // fails when indexed.
    return chain_le(box.x, item(0), box.r) && chain_le(box.y, item(1), box.b);
}

}  // namespace

// Boxes compare Num edges in C++; other objects compare each attribute with Python equality in
// order, stopping at the first unequal one.
bool rect_equals(const Box& self, py::handle o) {
    if (py::isinstance<Box>(o)) {
        const Rect e = Rect::of(o);
        return self.x == e.x && self.y == e.y && self.r == e.r && self.b == e.b;
    }
    return py_eq(self.x.to_python(), o.attr("x")) && py_eq(self.y.to_python(), o.attr("y")) &&
           py_eq(self.r.to_python(), o.attr("r")) && py_eq(self.b.to_python(), o.attr("b"));
}

namespace {

// The order of two edges for sorting: NaN after every number, two NaN equal.
int compare_edges(const Num& a, const Num& b) {
    // Example: tops 5, NaN and 3 sort as 3, 5, NaN, which keeps the comparator a strict weak
    // order.
    const bool a_nan = std::isnan(a.value()), b_nan = std::isnan(b.value());
    if (a_nan || b_nan) return a_nan == b_nan ? 0 : (a_nan ? 1 : -1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// Stable sorting keeps elements with equal (y, x) keys in their original order.
void sort_top_down(py::list& elements) {
    struct Keyed {
        Num y, x;
        py::object element;
    };
    std::vector<Keyed> keyed;
    for (py::handle e : elements) {
        if (!py::isinstance<Box>(e)) {
            // At the first non-Box element, nothing has been reordered yet; the list's own sort
            // then orders the whole list with __lt__.
            elements.attr("sort")();
            return;
        }
        const Box& b = e.cast<const Box&>();
        keyed.push_back({b.y, b.x, py::reinterpret_borrow<py::object>(e)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int by_top = compare_edges(a.y, b.y);
        return by_top < 0 || (by_top == 0 && compare_edges(a.x, b.x) < 0);
    });
    // Items are reassigned in place, so the caller's list object itself is reordered.
    for (std::size_t i = 0; i < keyed.size(); ++i) elements[i] = keyed[i].element;
}

namespace {

bool less(const Box& self, py::handle o) {
    if (py::isinstance<Box>(o)) {
        const Box& other = py::cast<const Box&>(o);
        return self.y < other.y || (self.y == other.y && self.x < other.x);
    }
    // For a non-Box, Python comparisons are made on y, then on x, with x read only when the y
    // values are equal.
    py::object oy = o.attr("y");
    if (py_lt(self.y.to_python(), oy)) return true;
    return py_eq(self.y.to_python(), oy) && py_lt(self.x.to_python(), o.attr("x"));
}

// Record x=5, y=7 and str "ab" give two Chars, each at (5, 7, 15, 17); calling cls runs a
// subclass's constructor, and a None span becomes 1.
py::object load(py::handle cls, py::handle j) {
    py::object jx = j.attr("x"), jy = j.attr("y");
    py::list chars;
    for (py::handle ch : j.attr("str")) {
        py::tuple coords = py::make_tuple(jx, jy, jx + py::int_(10), jy + py::int_(10));
        chars.append(py::cast(std::make_unique<Char>(ch, coords)));
    }
    py::object box = cls(chars, jx, jy, j.attr("r"), j.attr("b"));
    for (const char* span : {"row_span", "col_span"}) {
        py::object v = j.attr(span);
        box.attr(span) = v.is_none() ? py::int_(1) : v;
    }
    return box;
}

// The reader as the class was made with; a Python callable set on the class replaces it.
py::object& own_span_reader() {
    // The object is allocated and never deleted, so its destructor never runs at exit, after the
    // interpreter may be gone.
    static py::object* reader = new py::object();  // lives as long as the module
    return *reader;
}

py::object load_span(py::handle cls, py::handle span) {
    require_mapping(span, "span");
    py::object color = span[py::str("color")];
    py::list chars;
    // Font and colour are read once, at the first character (a span without characters
    // needs no font).
    py::object font;
    std::int64_t char_color = 0;
    // The keys of a character's record, made once: every character of every span reads them.
    static const py::handle key_c = PyUnicode_InternFromString("c");
    static const py::handle key_bbox = PyUnicode_InternFromString("bbox");
    for (py::handle entry : span[py::str("chars")]) {
        py::object value = entry[key_c];
        // py::tuple converts any sequence, so a list bbox is accepted.
        py::tuple bbox(entry[key_bbox]);
        auto ch = std::make_unique<Char>(value, bbox);
        if (!font) {
            font = span[py::str("font")];
            // The colour must cast to an integer here, but only when the span has at least one
            // character.
            char_color = color.cast<std::int64_t>();
        }
        ch->font = font;
        ch->color = char_color;
        chars.append(py::cast(std::move(ch)));
    }
    py::tuple bbox(span[py::str("bbox")]);
    // A plain box is made as calling the class would make it, without the interpreter's call.
    if (cls.ptr() == reinterpret_cast<PyObject*>(py::type::of<Box>().ptr())) {
        auto box = std::make_unique<Box>(chars, bbox);
        py::detail::make_caster<std::int64_t> box_color;
        // If the colour does not load as a 64-bit integer, the general path below is taken
        // instead.
        if (box_color.load(color, true)) {
            box->color = py::detail::cast_op<std::int64_t>(box_color);
            return py::cast(std::move(box));
        }
    }
    // The bbox is spread as positional coordinates, so its first four items become float edges.
    py::object box = cls(chars, *bbox);
    box.attr("color") = color;
    return box;
}

}  // namespace

SpanReader::SpanReader() {
    // The raw class-dict entry is compared, not the bound attribute, so it can be matched against
    // what init_box stored; a replacement set after this reader is built is not seen.
    py::object current = py::type::of<Box>().attr("__dict__").attr("get")("load_span");
    if (!current.is(own_span_reader())) replaced_ = py::type::of<Box>().attr("load_span");
}

py::object SpanReader::operator()(py::handle span) const {
    if (replaced_) return replaced_(span);
    return load_span(py::type::of<Box>(), span);
}

// Every character is checked before any is read: a join of the texts would fail on any that is
// not text.
std::optional<std::vector<PyObject*>> own_char_texts(py::handle box, py::handle type) {
    // A null type stands for Box; the exact-type test rejects subclasses, and nullopt tells the
    // caller to take the general path.
    const py::handle own_type = type ? type : py::type::of<Box>();
    if (Py_TYPE(box.ptr()) != reinterpret_cast<PyTypeObject*>(own_type.ptr())) return std::nullopt;
    std::vector<PyObject*> texts;
    const py::handle chars = box.cast<const Box&>().chars_if_made();
    // A box whose list was never made has no texts, which is an empty result, not a failure.
    if (!chars) return texts;
    if (!PyList_CheckExact(chars.ptr())) return std::nullopt;
    const auto* char_type = reinterpret_cast<PyTypeObject*>(py::type::of<Char>().ptr());
    texts.reserve(static_cast<std::size_t>(PyList_GET_SIZE(chars.ptr())));
    for (py::handle ch : chars) {
        if (Py_TYPE(ch.ptr()) != char_type) return std::nullopt;
        PyObject* s = ch.cast<const Char&>().str.ptr();
        if (!PyUnicode_CheckExact(s)) return std::nullopt;
        // The pointers are borrowed from each Char's str and stay valid only while the characters
        // live.
        texts.push_back(s);
    }
    return texts;
}

// The check runs code point by code point with Py_UNICODE_ISSPACE; the empty string counts as
// blank.
bool blank_str(PyObject* text) {
    const int kind = PyUnicode_KIND(text);
    const void* data = PyUnicode_DATA(text);
    for (Py_ssize_t i = 0; i < PyUnicode_GET_LENGTH(text); ++i)
        if (!Py_UNICODE_ISSPACE(PyUnicode_READ(kind, data, i))) return false;
    return true;
}

// A box with no characters, or only empty or whitespace texts, is blank.
std::optional<bool> own_text_blank(py::handle box, py::handle type) {
    const auto texts = own_char_texts(box, type);
    if (!texts) return std::nullopt;
    for (PyObject* s : *texts)
        if (!blank_str(s)) return false;
    return true;
}

// Matching crosses character boundaries: texts "a" and "bc" end with "bc" and with "abc" but not
// with "ab", texts shorter than the suffix give false, and an empty suffix gives true.
std::optional<bool> own_text_ends_with(py::handle box, std::u32string_view suffix,
                                       py::handle type) {
    const auto texts = own_char_texts(box, type);
    if (!texts) return std::nullopt;
    // The suffix's characters from its end, matched against the texts from theirs.
    std::size_t matched = 0;
    for (auto it = texts->rbegin(); it != texts->rend() && matched < suffix.size(); ++it) {
        const int kind = PyUnicode_KIND(*it);
        const void* data = PyUnicode_DATA(*it);
        for (Py_ssize_t i = PyUnicode_GET_LENGTH(*it) - 1; i >= 0 && matched < suffix.size(); --i) {
            if (PyUnicode_READ(kind, data, i) != suffix[suffix.size() - 1 - matched]) return false;
            ++matched;
        }
    }
    return matched == suffix.size();
}

void init_box(py::module_& m) {
    py::class_<Box, Serializable> cls(
        m, "Box",
        "A rectangle x, y, r, b (left, top, right, bottom; y grows downwards) with the characters\n"
        "it covers: the base of characters, text lines, elements and pages.",
        py::dynamic_attr(), gc_type_setup(), layout_metaclass());
    cls.def(py::init([](py::handle chars, const py::args& coords) {
                return std::make_unique<Box>(chars, coords);
            }),
            py::arg("chars"),
            "A box over `chars` (a list of Char, or None), with the edges x, y, r, b as *args;\n"
            "with fewer than four it is the bounding box of the chars rounded outwards (all 0\n"
            "without chars).");

    // Fields.
    auto edge = [&](const char* name, Num Box::*field, const char* doc) {
        // The getter keeps an int edge as an int in Python; the setter accepts any number through
        // Num::from_python.
        cls.def_property(
            name, [field](const Box& self) { return (self.*field).to_python(); },
            [field](Box& self, py::handle v) { self.*field = Num::from_python(v); }, doc);
    };
    edge("x", &Box::x, "The left edge.");
    edge("y", &Box::y, "The top edge (y grows downwards).");
    edge("r", &Box::r, "The right edge.");
    edge("b", &Box::b, "The bottom edge.");
    cls.def_readwrite("color", &Box::color,
                      "The colour as a 24-bit 0xRRGGBB integer (0 unless set).");
    cls.def_property(
        "chars", [](const Box& self) { return self.chars(); },
        [](Box& self, py::object v) { self.set_chars(std::move(v)); },
        "The Char objects the box covers: the very list it was given when that list is not\n"
        "empty, not a copy.");
    cls.def_readwrite("row_span", &Box::row_span,
                      "The table rows a cell covers (1; 0 with col_span 0 marks a covered cell).");
    cls.def_readwrite("col_span", &Box::col_span,
                      "The table columns a cell covers (1 unless set).");

    // Measures.
    cls.def_property(
        "width", [](const Box& self) { return self.width().to_python(); },
        [](Box& self, double w) { self.r = self.x + Num::real(w); },
        "The width |r - x|; setting it moves r to x + width.");
    cls.def_property(
        "height", [](const Box& self) { return self.height().to_python(); },
        [](Box& self, double h) { self.b = self.y + Num::real(h); },
        "The height |b - y|; setting it moves b to y + height.");
    cls.def_property_readonly(
        "center",
        [](const Box& self) {
            // The sums are divided as Nums and then returned as doubles, so the centre is never
            // rounded.
            return py::make_tuple(((self.x + self.r) / Num::integer(2)).value(),
                                  ((self.y + self.b) / Num::integer(2)).value());
        },
        "The unrounded midpoint ((x + r) / 2, (y + b) / 2).");
    cls.def_property_readonly("text", [](Box& self) { return self.text(); },
                              "The texts of the characters joined (empty without characters).");
    cls.def_property_readonly("is_line", &Box::is_line,
                              "Whether the box is lower than 8 (a table also: narrower than 8); "
                              "such a box tests false.");
    cls.def_property_readonly("rect",
                              [](const Box& self) { return rounded_edges(self.rect_edges()); },
                              "The rectangle rounded outwards: (floor x, floor y, ceil r, "
                              "ceil b).");

    // Geometry. The operators reach include_box, intersect and include_point by name, so a
    // subclass that redefines one of them changes the operators resting on it.
    cls.def(
        "include_point", [](Box& self, double px, double py_) {
            // Both coordinates arrive as doubles, so an edge the point moves becomes a real.
            self.include_point(Num::real(px), Num::real(py_));
        },
        py::arg("x"), py::arg("y"), "Grows the box in place to take in the point (x, y).");
    cls.def(
        "include_box", [](py::object self, py::handle box) {
            // The calls go through attributes, with the other box's own x, y, r and b objects, so
            // an override of include_point applies.
            self.attr("include_point")(box.attr("x"), box.attr("y"));
            self.attr("include_point")(box.attr("r"), box.attr("b"));
            return self;
        },
        py::arg("box"), "Grows the box in place to take in `box`; returns the box itself.");
    cls.def(
        "intersect", [](py::object self, py::handle o) {
            // The overlap test goes through the possibly overridden is_intersect; e.g. (0, 0, 10,
            // 10) and (5, 5, 20, 20) give (5, 5, 10, 10).
            if (!self.attr("is_intersect")(o).cast<bool>())
                return std::make_unique<Box>(py::none(), py::tuple());
            const Box& a = self.cast<const Box&>();
            const Rect e = Rect::of(o);
            return new_box(py::none(), max(a.x, e.x), max(a.y, e.y), min(a.r, e.r),
                           min(a.b, e.b));
        },
        py::arg("b"),
        "The overlap with `b` as a new box without characters (all 0 when they do not "
        "intersect).");
    cls.def(
        "is_intersect", [](const Box& self, py::handle o) { return is_intersect(self, o); },
        py::arg("b"), "Whether the box overlaps `b`; boxes that only touch do not.");

    // Record.
    def_method(cls, "json", [](py::handle self) { return base_record(self); },
               "The box record: x, y (rounded down), r, b (rounded up), str and type.");
    def_classmethod(cls, "load", &load, py::arg("j"),
                    "A box of the class called on from its record `j` (a Dict), with one 10 by 10\n"
                    "character at its top-left corner per letter of the record's text.");

    // Python protocols.
    cls.def(
        "__getitem__",
        [](const Box& self, py::handle i) -> py::object {
            // The tuple is built on each call, so slices and out-of-range errors follow tuple
            // indexing.
            return edges_tuple(self.rect_edges())[i];
        },
        py::arg("i"), "Item `i` of (x, y, r, b); slices too.");
    cls.def("__lt__", &less, py::arg("other"), "Top-down order: by y, then by x.");
    cls.def("__pos__", [](py::object self) { return self; }, "The box itself.");
    cls.def("__neg__",
            [](const Box& a) { return new_box(shared_chars(a), -a.x, -a.y, -a.r, -a.b); },
            "A new box with every edge negated, over the same characters.");
    cls.def("__bool__", [](const Box& self) { return !self.is_line(); },
            "False for a box that counts as a line (is_line).");
    // The same function object serves both names.
    cls.attr("__nonzero__") = cls.attr("__dict__")["__bool__"];
    cls.def("__eq__", &rect_equals, py::arg("rect"), "Whether the four edges are equal.");
    cls.def(
        "__abs__",
        [](const Box& self) { return ((self.r - self.x) * (self.b - self.y)).to_python(); },
        "The area (r - x) * (b - y).");
    cls.def(
        "__add__", [](const Box& a, py::handle o) {
            // List concatenation makes a new list, first making this box's own list if it has
            // none.
            py::object chars = a.chars() + o.attr("chars");
            const Rect e = Rect::of(o);
            return new_box(chars, min(a.x, e.x), min(a.y, e.y), max(a.r, e.r), max(a.b, e.b));
        },
        py::arg("b"), "A new box spanning both boxes, with the characters of both.");
    cls.def(
        "__sub__", [](const Box& a, py::handle o) {
            // Only the x and y of the other object are read.
            const Num ox = num_attr(o, "x"), oy = num_attr(o, "y");
            return new_box(shared_chars(a), a.x - ox, a.y - oy, a.r - ox, a.b - oy);
        },
        py::arg("b"),
        "A new box relative to the top-left corner of `b`, over the same characters.");
    cls.def(
        "__mul__", [](const Box& a, py::handle factor) {
            // Any number Num::from_python accepts can serve as the factor.
            const Num k = Num::from_python(factor);
            return new_box(shared_chars(a), a.x * k, a.y * k, a.r * k, a.b * k);
        },
        py::arg("m"), "A new box with every edge multiplied by the number `m`.");
    cls.def(
        "__truediv__", [](const Box& a, py::handle factor) {
            const Num k = Num::from_python(factor);
            return new_box(shared_chars(a), a.x / k, a.y / k, a.r / k, a.b / k);
        },
        py::arg("m"), "A new box with every edge divided by the number `m`.");
    cls.attr("__div__") = cls.attr("__dict__")["__truediv__"];
    cls.def(
        "__contains__", [](const Box& self, py::handle o) { return contains(self, o); },
        py::arg("x"),
        "Whether `x` lies in the box, edges included: a box, a point (x, y) or rectangle\n"
        "(x, y, r, b); a number is tested against the four edges.");
    cls.def(
        "__or__", [](py::object self, py::handle o) { return self.attr("include_box")(o); },
        py::arg("b"), "Grows the box in place to take in `b` (include_box); returns the box.");
    cls.def(
        "__and__", [](py::object self, py::handle o) { return self.attr("intersect")(o); },
        py::arg("b"), "The overlap with `b` as a new box (intersect).");
    cls.def("__hash__", [](const Box& self) { return box_hash(self); },
            "The hash of the four edges.");
    def_classmethod(cls, "load_span", &load_span, py::arg("span"),
                    "A box of the class called on from a span of the PDF's raw text (a plain "
                    "dict),\nwith one Char per character carrying the span's font and colour.");
    // The class-dict entry is stored after registration so that SpanReader can tell whether
    // load_span was later replaced.
    own_span_reader() = cls.attr("__dict__")["load_span"];
}

}  // namespace tessarik
