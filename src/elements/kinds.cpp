#include "core/char.hpp"
#include "elements/elements.hpp"
#include "module/init.hpp"

namespace tessarik {

namespace {

// Python's re, so \d and \s are Unicode classes exactly as the interpreter reads them.
py::object re_match(const char* pattern, py::handle text) {
    return py::module_::import("re").attr("match")(pattern, text);
}

bool bold_or_coloured(py::handle ch) {
    py::object font;
    if (py::isinstance<Char>(ch)) {
        const Char& c = py::cast<const Char&>(ch);
        if (c.color > 0) return true;
        font = c.font;
    } else {
        if (py_compare(ch.attr("color"), py::int_(0), Py_GT)) return true;
        font = ch.attr("font");
    }
    // Characters without a font (OCR boxes, records) count only by their colour.
    return !font.is_none() && font.contains("Bold");
}

}  // namespace

std::int64_t heading_level(py::handle text) {
    py::object stripped = text.attr("strip")();
    // The pattern matches at every position, so there is always a (possibly empty) run.
    py::object run = re_match(R"([\d\.]*)", stripped).attr("group")(0);
    return static_cast<std::int64_t>(py::len(run.attr("strip")(".").attr("split")(".")));
}

bool is_numbered_heading(py::handle chars, py::handle text) {
    if (py::len(chars) >= 40) return false;
    bool marked = false;
    for (py::handle ch : chars) {
        if (bold_or_coloured(ch)) {
            marked = true;
            break;
        }
    }
    if (!marked) return false;
    return !re_match(R"([\d](\.\d+)*\.?\s.{1,40})", text.attr("strip")()).is_none();
}

Title::Title(py::handle page_in, py::handle lines_in, const py::tuple& coords)
    : BaseElement(page_in, lines_in, coords) {
    level = heading_level(text());
}

namespace {

// Builds a paragraph of the called class; returns a Title of the same arguments instead when
// the paragraph reads as a numbered heading.
py::object load_paragraph(py::handle cls, py::handle page, py::handle lines,
                          const py::args& coords) {
    require_list(lines, "lines");
    py::object own_lines = (lines.is_none() || py::len(lines) == 0)
                               ? py::object(py::list())
                               : py::reinterpret_borrow<py::object>(lines);
    py::object p = cls(page, own_lines, *coords);
    // A plain paragraph of 40 characters or more is no heading, and reading its text (their
    // join) would change nothing: the join is left out.
    const auto texts = own_char_texts(p, py::type::of<Paragraph>());
    if (texts && texts->size() >= 40) return p;
    // Reading the text refills an empty character list first, so it comes before the test.
    py::object text = p.attr("text");
    if (!is_numbered_heading(p.attr("chars"), text)) return p;
    return py::type::of<Title>()(page, lines, *coords);
}

}  // namespace

void init_element_kinds(py::module_& m) {
    // The lines argument is checked by the element constructor, before the text is read.
    auto title = bind_element<Title>(m, "Title", "A numbered heading such as \"1.2 Scope\".");
    title.def_readwrite("level", &Title::level,
                        "The depth of the leading section number: its dot-separated parts (1 or "
                        "more).");

    auto paragraph = bind_element<Paragraph>(m, "Paragraph", "A paragraph of text lines.");
    def_classmethod(paragraph, "load_paragraph", &load_paragraph, py::arg("page") = py::none(),
                    py::arg("lines") = py::none(),
                    "A paragraph of the class called on, from the constructor's arguments (the "
                    "edges as\n*args); a Title instead when its text reads as a numbered "
                    "heading.");

    bind_element<Header>(m, "Header", "A page header (read back from records only).");
    bind_element<Footer>(m, "Footer", "A page footer (read back from records only).");
    bind_element<Catelog>(m, "Catelog", "A table of contents (read back from records only).");
}

}  // namespace tessarik
