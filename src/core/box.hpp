// Box: the axis-aligned rectangle every layout object is (characters, text lines, elements,
// tables, pages), with the characters it covers, a colour and its spans as a table cell.
//
// Edges are Nums, so integer and float edges stay apart as callers see them. `chars` is the
// very Python list the box was built from (shared, never copied) when it is not empty; a box
// built without characters makes its own empty list when `chars` is first read.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/num.hpp"
#include "core/serializable.hpp"

namespace tessarik {

// The four edges of a box, or of any object with numeric x, y, r, b.
struct Rect {
    Num x, y, r, b;

    // Reads x, y, r, b of a Box directly and of any other object by attribute.
    static Rect of(py::handle obj);

    // The unrounded middle, (x + r) / 2 and (y + b) / 2, as Python computes it.
    Num centre_x() const { return (x + r) / Num::integer(2); }
    Num centre_y() const { return (y + b) / Num::integer(2); }
};

class Box : public Serializable {
public:
    Num x, y, r, b;
    std::int64_t color = 0;
    std::int64_t row_span = 1;
    std::int64_t col_span = 1;

    // Box(chars, *args): with four or more coordinates the first four, each as float;
    // otherwise the bounding box of a non-empty chars list rounded outwards to integers;
    // otherwise all integer 0. An empty chars list is not kept.
    Box(py::handle chars, const py::tuple& coords);
    // A box over `chars` (shared when non-empty) with the given edges as they are.
    Box(py::handle chars, const Rect& rect);

    // `chars`, made an empty list first if the box still has no list of its own: a page holds
    // a character object for every character, and almost none of them has its own (empty)
    // list read, so each is made only when asked for, and then kept.
    const py::object& chars() const;
    void set_chars(py::object list) { chars_ = std::move(list); }
    // `chars` without making it: null while the box's own empty list is unmade (no characters).
    py::handle chars_if_made() const { return chars_; }

    Rect rect_edges() const { return {x, y, r, b}; }
    Num width() const { return (r - x).abs(); }
    Num height() const { return (b - y).abs(); }
    // A table narrower than 8, or any box lower than 8, counts as a line.
    bool is_line() const { return (is_table() && width() < Num::integer(8)) || height() < Num::integer(8); }

    // Only Table (and classes derived from it) answer true.
    virtual bool is_table() const { return false; }
    // The characters' str joined; elements refill their chars first.
    virtual py::object text();

    void include_point(Num px, Num py);
    bool is_intersect(const Rect& o) const;

    int visit_refs(visitproc visit, void* arg) const override;
    void clear_refs() override;

protected:
    // The `chars` rule of the constructor: a non-empty list itself, else a new empty list
    // (null here, made when first read).
    static py::object own_chars(py::handle chars);

private:
    mutable py::object chars_;
};

// Reads `str` of one character: the C++ field of a Char, the attribute of anything else.
py::object char_str(py::handle ch);

// Box.load_span as element and table layout call it, once per span of raw text. While the
// class still holds this library's own span reader, it is called directly; anything put in its
// place is called as Python would call it.
class SpanReader {
public:
    SpanReader();
    py::object operator()(py::handle span) const;

private:
    py::object replaced_;  // null while Box.load_span is the library's own
};

// Questions about the text of a box of exactly the Box class (or another class of this library
// whose `text` is Box's own, named by `type`), holding characters of exactly the Char class
// whose `str` is text, answered from the characters without joining them. None for any other
// object, whose `text` the caller reads as Python would.
//
// The texts (`str`) of the characters, in order.
std::optional<std::vector<PyObject*>> own_char_texts(py::handle box,
                                                     py::handle type = py::handle());
// Whether the text is white space only, as str.strip() sees it.
std::optional<bool> own_text_blank(py::handle box, py::handle type = py::handle());
// Whether a Python text is white space only (the empty text included).
bool blank_str(PyObject* text);
// Whether the text ends with `suffix`.
std::optional<bool> own_text_ends_with(py::handle box, std::u32string_view suffix,
                                       py::handle type = py::handle());

// is_intersect against any object with x, y, r, b, reading them as Python would.
bool is_intersect(const Box& self, py::handle o);

// Sorts elements in place by top edge, then left edge (the box ordering), keeping the order of
// equal ones; NaN edges come after every number, so that the order stays well defined. A list
// holding an object of another class is left to the list's own sort, whose `<` reads any
// object. Both roads sort so: the image road's elements are boxes this library made from
// pixel positions and never meet the last two cases, the PDF road's columns may hold a
// caller's own elements.
void sort_top_down(py::list& elements);

// Box equality: the four edges equal as numbers, compared x, y, r, b and stopping at the
// first difference; `o` may be any object with those attributes.
bool rect_equals(const Box& self, py::handle o);

// The edges as a Python 4-tuple (x, y, r, b), kinds kept: item access and clip rectangles.
py::tuple edges_tuple(const Rect& e);
// The rectangle rounded outwards (core/outward.hpp), each edge keeping its kind: integer
// edges are whole already and stay exact.
Rect round_outward(const Rect& e);
// The edges rounded outwards as Python ints: `rect`, clips that must cover the box, and the
// rectangle of every record.
py::tuple rounded_edges(const Rect& e);
// Writes "x", "y", "r", "b" rounded outwards into a record, in that order.
void put_record_edges(py::dict& rec, const Rect& e);

// The base keys of every record: x and y rounded down, r and b up, str (the object's text)
// and type.
py::dict base_record(py::handle self);
// The record keys of tables and pages: the base keys without "str". The text is still read,
// so elements refill their characters as for every other record.
py::dict base_record_without_str(py::handle self);

void init_box(py::module_& m);

}  // namespace tessarik
