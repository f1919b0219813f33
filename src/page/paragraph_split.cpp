// The paragraph re-split of the PDF road: every paragraph is cut into pieces at its short
// lines and at lines ending a sentence, and each piece becomes a paragraph or title of its
// own (Paragraph.load_paragraph) with the whole paragraph's rectangle.
#include <cmath>

#include "elements/elements.hpp"
#include "page/analysis.hpp"

namespace tessarik {

namespace {

// A line closes a piece of its paragraph when it stops more than 20 points short of the
// paragraph's right edge, or when its text ends with an ideographic full stop and a blank.
bool closes_piece(py::handle line, double short_of) {
    // A box's rect[2] (its right edge rounded outward), read without building the tuple.
    const double right = py::isinstance<Box>(line) ? std::ceil(Rect::of(line).r.value())
                                                    : as_double(line.attr("rect")[py::int_(2)]);
    if (right < short_of) return true;
    if (const auto ends = own_text_ends_with(line, U"\u3002 ", py::type::of<TextLine>()))
        return *ends;
    py::object text = line.attr("text");
    const Py_ssize_t ends = PyUnicode_Tailmatch(text.ptr(), py::str("\u3002 ").ptr(), 0,
                                                PY_SSIZE_T_MAX, 1);
    if (ends < 0) throw py::error_already_set();
    return ends == 1;
}

}  // namespace

void split_paragraph(py::handle page, py::handle paragraph, py::list& out) {
    const Box& p = paragraph.cast<const Box&>();
    const double short_of = (p.r - Num::integer(20)).value();
    py::object load_paragraph = py::type::of<Paragraph>().attr("load_paragraph");
    const py::tuple rect = edges_tuple(p.rect_edges());
    py::list new_lines;
    auto close = [&] {
        out.append(load_paragraph(page, new_lines, *rect));
        new_lines = py::list();
    };
    for (py::handle line : element_lines(paragraph)) {
        new_lines.append(line);
        if (closes_piece(line, short_of)) close();
    }
    if (!new_lines.empty()) close();
}

}  // namespace tessarik
