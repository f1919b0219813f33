/*
 * Builds page elements over lists of text lines and keeps their characters, their raw PDF text and
 * their page link in step. The constructor checks the lines and hands their characters to Box,
 * which takes its rectangle from the given edges or else from those characters. text() refills an
 * empty character list from the lines, get_blocks() fetches the raw text under the rectangle at
 * most once, and layout() regroups that raw text into TextLine objects. The collector hooks visit
 * and clear every Python field, and init_base_element binds all of it together with a record
 * loader.
 */
#include "elements/base_element.hpp"

#include <memory>

#include "core/char.hpp"
#include "elements/elements.hpp"
#include "module/init.hpp"
#include "bridges/pymupdf/text.hpp"

namespace tessarik {

namespace {

// The lines argument checked before the box part is built from its characters.
py::handle checked_lines(py::handle lines) {
    // This runs inside the Box initializer, so a lines argument that is not a list is rejected
    // before chars_of walks it.
    require_list(lines, "lines");
    return lines;
}

// Whether the pieces' texts, joined, are nothing but white space (line feeds count as white
// space to strip()).
bool blank(const py::list& spans) {
    // The spans of the library's own span reader are read character by character.
    bool decided = true, all_blank = true;
    // When every span can answer from its own characters, the texts are never joined. A single
    // undecided span sends the whole list down the join-and-strip path below, so [blank, blank]
    // returns true at once while [blank, undecided] falls through.
    for (py::handle span : spans) {
        const std::optional<bool> own = own_text_blank(span);
        decided = decided && own.has_value();
        all_blank = all_blank && own.value_or(false);
    }
    if (decided) return all_blank;
    py::list parts;
    for (py::handle span : spans) parts.append(span.attr("text"));
    // The empty separator simply concatenates the texts. A null result means a Python error is
    // pending, and it is rethrown.
    auto joined = py::reinterpret_steal<py::object>(PyUnicode_Join(py::str("").ptr(), parts.ptr()));
    if (!joined) throw py::error_already_set();
    return py::len(joined.attr("strip")()) == 0;
}

}  // namespace

BaseElement::BaseElement(py::handle page_in, py::handle lines_in, const py::tuple& coords)
    : Box(chars_of(checked_lines(lines_in)), coords),
      lines(py::reinterpret_borrow<py::object>(lines_in)),
      page(py::reinterpret_borrow<py::object>(page_in)),
      children(py::list()),
      blocks(py::list()) {}

py::object BaseElement::text() {
    const py::handle own = chars_if_made();
    // Characters are rebuilt when none were made or the list is empty. An element whose lines are
    // filled after construction therefore still reads its text.
    if (!own || own.is_none() || !is_true(own)) set_chars(chars_of(lines));
    return Box::text();
}

py::object BaseElement::get_blocks() {
    // The PDF page is consulted only when blocks is empty, the element was not handed its blocks
    // (even empty ones), and it has a page.
    if (is_true(blocks) || blocks_handed || page.is_none()) return blocks;
    py::object own = page.attr("own");
    if (own.is_none()) return blocks;
    // One entry per raw text block of the rectangle, an image block's entry empty.
    blocks = pymupdf::raw_block_lines(own, edges_tuple(rect_edges()));
    return blocks;
}

void BaseElement::layout(py::handle self) {
    py::list built;
    lines = built;
    const SpanReader load_span;
    static const py::handle key_spans = PyUnicode_InternFromString("spans");
    static const py::handle key_bbox = PyUnicode_InternFromString("bbox");
    // The call goes through Python, so a subclass override of get_blocks decides which raw text is
    // laid out.
    py::object got = self.attr("get_blocks")();
    for (py::handle block : got) {
        for (py::handle raw : block) {
            py::list spans;
            for (py::handle span : raw[key_spans]) spans.append(load_span(span));
            if (blank(spans)) continue;
            py::object bbox = raw[key_bbox];
            const auto n = PyList_GET_SIZE(built.ptr());
            // A raw line joins the previous built line when its vertical middle lies above that
            // line's bottom. For example, bbox (10, 100, 50, 112) has middle 106; with a last b of
            // 110, the last line is widened by include_box, takes these spans, and is refreshed,
            // and no new TextLine is made.
            if (n > 0) {
                py::object last = built[static_cast<size_t>(n - 1)];
                py::object middle = (bbox[py::int_(3)] + bbox[py::int_(1)]) / py::int_(2);
                if (py_lt(middle, last.attr("b"))) {
                    py::object over = py::cast(std::make_unique<Box>(py::none(), py::tuple(bbox)));
                    last.attr("include_box")(over);
                    py::object pieces = last.attr("boxs");
                    for (py::handle span : spans) pieces.attr("append")(span);
                    last.attr("fresh")();
                    continue;
                }
            }
            built.append(py::cast(std::make_unique<TextLine>(spans, py::tuple(bbox))));
        }
    }
    // The characters come from the rebuilt lines only, and the rectangle is left unchanged.
    set_chars(chars_of(built));
}

py::object BaseElement::global_y() const {
    // Without a page, or with a page that tests false, y is returned alone.
    if (!page.is_none() && is_true(page)) return py::object(page.attr("y")) + y.to_python();
    return y.to_python();
}

int BaseElement::visit_refs(visitproc visit, void* arg) const {
    // The Box fields are visited first, and any nonzero result stops the visit.
    if (int rc = Box::visit_refs(visit, arg)) return rc;
    Py_VISIT(lines.ptr());
    Py_VISIT(page.ptr());
    Py_VISIT(parent.ptr());
    Py_VISIT(children.ptr());
    Py_VISIT(blocks.ptr());
    return 0;
}

void BaseElement::clear_refs() {
    Box::clear_refs();
    // Fields are set to None rather than null, so later reads still find objects.
    lines = py::none();
    page = py::none();
    parent = py::none();
    children = py::none();
    blocks = py::none();
}

void base_layout(py::handle element) { element.cast<BaseElement&>().layout(element); }

namespace {

// An element record: one line of one piece whose characters each span the whole rectangle.
py::object load(py::handle cls, py::handle j) {
    // Every character of the record's str gets the whole rectangle. The class is then called with
    // no page, the one-line list, and the four edges as separate arguments.
    py::object jx = j.attr("x"), jy = j.attr("y"), jr = j.attr("r"), jb = j.attr("b");
    py::tuple rect = py::make_tuple(jx, jy, jr, jb);
    py::list chars;
    for (py::handle ch : j.attr("str")) chars.append(py::cast(std::make_unique<Char>(ch, rect)));
    py::list pieces;
    pieces.append(py::cast(std::make_unique<Box>(chars, rect)));
    py::list lines;
    lines.append(py::cast(std::make_unique<TextLine>(pieces, rect)));
    return cls(py::none(), lines, jx, jy, jr, jb);
}

}  // namespace

void init_base_element(py::module_& m) {
    auto cls = bind_element<BaseElement, Box>(
        m, "BaseElement",
        "The base of every page element: a box whose characters are those of its text lines.");
    cls.def_readwrite("lines", &BaseElement::lines, "The element's text lines (TextLine).");
    cls.def_readwrite("page", &BaseElement::page, "The Page the element lies on, or None.");
    cls.def_readwrite("parent", &BaseElement::parent, "The enclosing element (None).");
    cls.def_readwrite("children", &BaseElement::children, "The enclosed elements (empty).");
    cls.def_readwrite("_blocks", &BaseElement::blocks,
                      "The raw-text line lists of the PDF text blocks given to the element.");
    def_method(cls, "get_blocks", &BaseElement::get_blocks,
               "The raw text of the element's rectangle, one line list per text block; fetched "
               "from\nthe page's PDF page until some is found, then kept in _blocks. The "
               "elements a parse makes\nread no raw text beyond the blocks they were handed: "
               "a character belongs to one element.");
    // Going through base_layout passes the Python object along, so layout calls get_blocks on that
    // object.
    def_method(cls, "layout", [](py::handle self) { base_layout(self); },
               "Rebuilds the text lines and characters from the raw text (get_blocks).");
    cls.def_property_readonly("global_y", &BaseElement::global_y,
                              "The top edge in document-wide coordinates: y plus the page's y "
                              "(y without a page).");
    def_classmethod(cls, "load", &load, py::arg("j"),
                    "An element of the class called on from its record `j` (a Dict), without "
                    "a page:\none line of one piece, each character spanning the rectangle.");
}

}  // namespace tessarik
