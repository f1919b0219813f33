// The OCR text boxes poured into the elements of a page image (fill_boxs), and the elements
// finished from what they received. Every line the engine read ends in one element: the
// layout's lines, blocks and cells only decide where the text goes, never whether it is kept.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/char.hpp"
#include "core/ndarray.hpp"
#include "core/python_protocols.hpp"
#include "elements/elements.hpp"
#include "imagelayout/image_layout.hpp"
#include "imagelayout/ink_places.hpp"
#include "tables/table.hpp"

namespace tessarik {

namespace {

// A one-line paragraph whose text starts with a section number ("1 Scope", "1.2 Terms",
// "3.14") is a title. Matched by Python's re, so \d and \s are Unicode classes.
constexpr const char* kNumberedTitle = R"(\d+\s*((\.\s*\d+\s*)*\.?\s|(\.\d+)+[\.\s]*).{1,40})";

struct Point {
    Num x, y;
};

Point centre(py::handle box) {
    const Rect e = Rect::of(box);
    return {e.centre_x(), e.centre_y()};
}

// Edges included, exact comparisons: a box whose bottom lies above its top holds nothing.
bool holds(py::handle box, const Point& p) {
    const Rect e = Rect::of(box);
    return e.x <= p.x && p.x <= e.r && e.y <= p.y && p.y <= e.b;
}

// The pixels a box covers, whichever way its corners were written: a box read right to left
// or bottom up has its edges swapped, and a line or paragraph made over it must not.
Rect ordered(Rect e) {
    if (e.r < e.x) std::swap(e.x, e.r);
    if (e.b < e.y) std::swap(e.y, e.b);
    return e;
}

// The layout's own list, which the replacements change in place.
py::list element_list(const py::object& meta_list) {
    if (!PyList_Check(meta_list.ptr()))
        throw py::type_error(std::string("meta_list must be a list, got ") +
                             Py_TYPE(meta_list.ptr())->tp_name);
    return py::reinterpret_borrow<py::list>(meta_list);
}

// What became of a box offered to an element that holds its centre.
enum class Offer { taken, passed_on, dropped };

// Any box may have to stand as a line of its own (one no element or cell keeps), which takes
// a place on the image. Every box is checked before any is handed out, so that a refused
// call leaves the elements as they were.
void require_places(const py::list& boxes) {
    for (py::handle box : boxes) {
        const Rect own = Rect::of(box);
        for (const Num& edge : {own.x, own.y, own.r, own.b})
            if (!std::isfinite(edge.value()))
                throw py::value_error(
                    "fill_boxs: a text box's edges must be finite numbers, got " +
                    py::repr(edges_tuple(own)).cast<std::string>());
    }
}

// The characters of a line the engine read, when they still share its width evenly (the
// engine's estimate): the library's own box and characters, one code point each, over the
// box's height. Nothing for a box whose characters know better places or are not its own.
std::optional<std::vector<LineChar>> evenly_shared(py::handle box) {
    const std::optional<std::vector<PyObject*>> texts = own_char_texts(box);
    if (!texts || texts->empty()) return std::nullopt;
    const Rect own = Rect::of(box);
    const double x0 = own.x.value(), width = own.r.value() - x0;
    const double share = width / static_cast<double>(texts->size());
    const double slack = 1e-6 * std::max(1.0, std::abs(width));
    std::vector<LineChar> out;
    std::size_t k = 0;
    for (py::handle ch : box.cast<const Box&>().chars()) {
        const Rect c = Rect::of(ch);
        const double at = x0 + share * static_cast<double>(k);
        if (!(std::abs(c.x.value() - at) <= slack && std::abs(c.r.value() - at - share) <= slack &&
              c.y.value() == own.y.value() && c.b.value() == own.b.value()))
            return std::nullopt;
        PyObject* s = (*texts)[k++];
        if (PyUnicode_GET_LENGTH(s) != 1) return std::nullopt;
        out.push_back({static_cast<char32_t>(PyUnicode_READ_CHAR(s, 0)), blank_str(s)});
    }
    return out;
}

// The engine shares each line's width evenly among its characters; where the page's ink
// shows where they stand, they are placed there instead, so that a rule across the line
// parts it between the words it runs between (box_pieces). The other boxes keep their places.
// A mask a caller set in place of the layout's own (of other values or dimensions) shows no
// ink that can be read so: the boxes keep the engine's places.
void place_on_ink(py::handle ink_mask, const py::list& boxes) {
    if (!py::isinstance<py::array_t<std::uint8_t>>(ink_mask) ||
        py::reinterpret_borrow<py::array>(ink_mask).ndim() != 2)
        return;
    visit_raster(ink_mask, Access::read, [&](auto view) {
        using T = typename decltype(view)::value_type;
        if constexpr (std::is_same_v<std::remove_const_t<T>, std::uint8_t>) {
            const RasterView<const std::uint8_t> ink(view.row(0), view.rows(), view.cols(),
                                                     view.row_stride(), view.col_stride());
            for (py::handle box : boxes) {
                const std::optional<std::vector<LineChar>> text = evenly_shared(box);
                if (!text) continue;
                const Rect e = Rect::of(box);
                const auto places = ink_places(
                    ink, {e.x.value(), e.y.value(), e.r.value(), e.b.value()}, *text);
                if (!places) continue;
                std::size_t k = 0;
                for (py::handle ch : box.cast<const Box&>().chars()) {
                    Box& c = ch.cast<Box&>();
                    c.x = Num::real((*places)[k].x);
                    c.r = Num::real((*places)[k].r);
                    ++k;
                }
            }
        }
    });
}

// A text line for one box that no line of the layout holds, over the box's own pixels. Its
// characters come from the box when the lines are refreshed, as for every other line.
py::object line_of(py::handle box) {
    py::object line =
        py::cast(std::make_unique<TextLine>(py::list(), rounded_edges(ordered(Rect::of(box)))));
    line.attr("boxs").attr("append")(box);
    return line;
}

// A paragraph takes the box into its first line holding the centre, a table into the boxes
// waiting for its cells, a picture as a caption line of its own; a paragraph holding the
// centre between its lines passes it on, and other kinds drop it.
Offer offer_box(py::handle element, py::handle box, const Point& p) {
    if (py::isinstance<Paragraph>(element)) {
        for (py::handle line : element.attr("lines")) {
            if (!holds(line, p)) continue;
            line.attr("boxs").attr("append")(box);
            return Offer::taken;
        }
        return Offer::passed_on;
    }
    if (py::isinstance<Table>(element)) {
        element.attr("boxs").attr("append")(box);
        return Offer::taken;
    }
    if (py::isinstance<Graph>(element)) {
        py::list pieces;
        pieces.append(box);
        element.attr("lines").attr("append")(
            py::cast(std::make_unique<TextLine>(pieces, rounded_edges(ordered(Rect::of(box))))));
        return Offer::taken;
    }
    return Offer::dropped;
}

// Whether `a` comes before `b` in reading order: by top edge, then by left edge.
bool reads_before(const Rect& a, const Rect& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

// A box the paragraph passed on and no later element took stays in the paragraph: the layout
// found its line narrower than the engine read it, or missed the line. It joins the line level
// with its centre, else becomes a line of its own among the lines, top down.
void keep_in_paragraph(py::handle paragraph, py::handle box, const Point& p) {
    py::object lines = paragraph.attr("lines");
    const Rect own = ordered(Rect::of(box));
    std::optional<std::size_t> first_after;
    std::size_t count = 0;
    for (py::handle line : lines) {
        const Rect l = Rect::of(line);
        if (l.y <= p.y && p.y <= l.b) {
            line.attr("boxs").attr("append")(box);
            return;
        }
        if (!first_after && reads_before(own, l)) first_after = count;
        ++count;
    }
    lines.attr("insert")(first_after.value_or(count), line_of(box));
}

// The first element holding the box's centre decides, except a paragraph that holds it only
// between its lines: the later elements try then (a paragraph enclosing a borderless table
// must not swallow the table's text), and when none takes it the paragraph keeps it. Returns
// whether the box still needs an element: no element holds its centre.
bool distribute(py::list& elements, py::handle box) {
    const Point p = centre(box);
    py::object passed_by;
    for (std::size_t i = 0; i < py::len(elements); ++i) {
        py::object element = elements[i];
        if (!holds(element, p)) continue;
        const Offer offer = offer_box(element, box, p);
        if (offer == Offer::taken || (offer == Offer::dropped && !passed_by)) return false;
        if (offer == Offer::dropped) break;
        if (!passed_by) passed_by = element;
    }
    if (!passed_by) return true;
    keep_in_paragraph(passed_by, box, p);
    return false;
}

// A one-line paragraph made for a box that no element keeps (`box`, the first it was made
// for), and where it reads: before the element at `slot` of the layout's list (its length: at
// the end).
struct Made {
    py::object paragraph;
    py::object box;
    std::size_t slot = 0;
};

// One-line paragraphs for boxes that no element keeps, in the engine's order; a box whose
// centre falls in a paragraph made before joins it (a line read twice, where the halves of a
// tall image overlap).
std::vector<Made> made_paragraphs(const std::vector<py::object>& boxes, py::handle page) {
    std::vector<Made> made;
    for (const py::object& box : boxes) {
        const Point p = centre(box);
        const auto joined = std::find_if(made.begin(), made.end(),
                                         [&](const Made& m) { return holds(m.paragraph, p); });
        if (joined != made.end()) {
            keep_in_paragraph(joined->paragraph, box, p);
            continue;
        }
        py::list lines;
        lines.append(line_of(box));
        py::print("new paragraph");
        made.push_back({py::cast(std::make_unique<Paragraph>(
                            page, lines, rounded_edges(ordered(Rect::of(box))))),
                        box});
    }
    return made;
}

// Right after the element above the box (the one that comes last in the list among those that
// start above the box's centre and overlap it horizontally: the layout lists a page's columns
// one after the other, so a line under several columns reads after all of them, a line under
// one column after that column), else before the first element that does not start above it.
std::size_t reading_slot(const py::list& elements, py::handle box) {
    const Rect own = ordered(Rect::of(box));
    const Point p = centre(box);
    std::optional<std::size_t> above;
    for (std::size_t i = 0; i < py::len(elements); ++i) {
        const Rect e = Rect::of(elements[i]);
        if (e.y < p.y && e.x < own.r && own.x < e.r) above = i;
    }
    if (above) return *above + 1;
    std::size_t i = 0;
    while (i < py::len(elements) && Rect::of(elements[i]).y < p.y) ++i;
    return i;
}

// Text the layout found no element for is kept as paragraphs of its own, placed by the
// elements the layout found.
void keep_as_paragraphs(py::list& elements, const std::vector<py::object>& boxes,
                        py::handle page) {
    std::vector<Made> made = made_paragraphs(boxes, page);
    if (made.empty()) return;
    for (Made& m : made) m.slot = reading_slot(elements, m.box);
    // Paragraphs made for the same place keep the engine's order: it reads lines in reading
    // order, and lets a row of boxes a pixel apart in height stay left to right.
    std::stable_sort(made.begin(), made.end(),
                     [](const Made& a, const Made& b) { return a.slot < b.slot; });
    py::list merged;
    std::size_t next = 0;
    for (std::size_t i = 0; i <= py::len(elements); ++i) {
        for (; next < made.size() && made[next].slot == i; ++next)
            merged.append(made[next].paragraph);
        if (i < py::len(elements)) merged.append(elements[i]);
    }
    replace_contents(elements, merged);
}

bool numbered_title(py::handle paragraph) {
    py::object text = paragraph.attr("text").attr("strip")();
    return !py::module_::import("re").attr("match")(kNumberedTitle, text).is_none();
}

// The element finished: a table laid out from its boxes, a paragraph's lines refreshed; the
// replacement to put in its place, or None.
py::object finish(py::handle element) {
    if (py::isinstance<Table>(element)) {
        element.attr("layout")();
        const Table& t = element.cast<const Table&>();
        return t.is_line() ? line_like_replacement(t.page, t, OwnText::poured)
                           : py::object(py::none());
    }
    if (!py::isinstance<Paragraph>(element)) return py::none();
    py::object lines = element.attr("lines");
    for (py::handle line : lines) line.attr("fresh")();
    if (py::len(lines) != 1 || !numbered_title(element)) return py::none();
    const BaseElement& p = element.cast<const BaseElement&>();
    return py::cast(std::make_unique<Title>(p.page, lines, edges_tuple(p.rect_edges())));
}

// What stands where the element stood once it is finished.
py::object finished(const py::object& element) {
    py::object replacement = finish(element);
    return replacement.is_none() ? element : replacement;
}

// Where the table's cells begin down the page; nothing when it has none (its window yielded
// none, or its layout fell back on the raw text).
std::optional<double> cells_top(const Table& t) {
    if (!t.rows_are_cells) return std::nullopt;
    std::optional<double> top;
    for (py::handle line : t.lines)
        for (py::handle cell : line.attr("boxs")) {
            const double y = Rect::of(cell).y.value();
            if (!top || y < *top) top = y;
        }
    if (top) *top += t.y.value();
    return top;
}

// The lines a table took but placed in no cell (its rectangle reaches a few pixels past its
// outer rules): those whose centre lies above its cells, and the others (below or beside
// them), each in the engine's order.
std::pair<std::vector<py::object>, std::vector<py::object>> unplaced_lines(const Table& t) {
    std::vector<py::object> above, rest;
    if (!is_true(t.boxs)) return {above, rest};
    const py::list boxes = py::reinterpret_steal<py::list>(PySequence_List(t.boxs.ptr()));
    if (!boxes) throw py::error_already_set();
    const std::optional<double> top = cells_top(t);
    for (py::handle box : boxes) {
        const bool is_above = top && centre(box).y.value() < *top;
        (is_above ? above : rest).push_back(py::reinterpret_borrow<py::object>(box));
    }
    return {above, rest};
}

// What stands in the element's place once finished; a table's lines that no cell took stand
// as paragraphs of their own right before it (those above its cells) and right after it.
py::list finished_in_place(const py::object& element, py::handle page) {
    py::list out;
    py::object done = finished(element);
    if (!done.is(element) || !py::isinstance<Table>(element)) {
        out.append(done);
        return out;
    }
    Table& t = element.cast<Table&>();
    const auto [above, rest] = unplaced_lines(t);
    if (above.empty() && rest.empty()) {
        out.append(element);
        return out;
    }
    for (const Made& m : made_paragraphs(above, page)) out.append(finished(m.paragraph));
    out.append(element);
    for (const Made& m : made_paragraphs(rest, page)) out.append(finished(m.paragraph));
    // They now stand in paragraphs of their own: a box is held by one element.
    if (PyList_Check(t.boxs.ptr())) replace_contents(t.boxs, py::list());
    else t.boxs = py::list();
    return out;
}

// Finishes every element of the layout's list. The list is rewritten once at the end, also
// when a step fails (a caller's table layout): what was finished before stays so, the rest as
// it stood.
void finish_all(py::list& elements, py::handle page) {
    const py::list placed = py::reinterpret_steal<py::list>(PySequence_List(elements.ptr()));
    if (!placed) throw py::error_already_set();
    py::list done;
    std::size_t k = 0;
    try {
        for (; k < py::len(placed); ++k)
            for (py::handle e : finished_in_place(placed[k], page)) done.append(e);
    } catch (...) {
        for (; k < py::len(placed); ++k) done.append(placed[k]);
        replace_contents(elements, done);
        throw;
    }
    replace_contents(elements, done);
}

}  // namespace

void ImageLayout::fill_boxs(py::handle boxs) {
    require_list(boxs, "boxs");
    if (boxs.is_none()) throw py::type_error("'NoneType' object is not iterable");
    py::list elements = element_list(meta_list);
    // A snapshot: appending a box to an element may run code that changes the caller's list.
    const py::list boxes = py::reinterpret_steal<py::list>(PySequence_List(boxs.ptr()));
    if (!boxes) throw py::error_already_set();
    require_places(boxes);
    place_on_ink(binary, boxes);
    std::vector<py::object> unheld;
    for (py::handle box : boxes)
        if (distribute(elements, box)) unheld.push_back(py::reinterpret_borrow<py::object>(box));
    keep_as_paragraphs(elements, unheld, page);
    finish_all(elements, page);
}

}  // namespace tessarik
