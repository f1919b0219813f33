// The paragraph re-split of the PDF road: every paragraph is cut into pieces at its short
// lines and at lines ending a sentence, and each piece becomes a paragraph or title of its
// own (Paragraph.load_paragraph). A paragraph that stays whole keeps its rectangle; the pieces
// of one that falls apart each take the bounding box of their own lines, as a raw block's box
// bounds its lines, so that each stands where its text is.
#include <cmath>
#include <utility>
#include <vector>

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

// The bounding box of a piece's lines (never empty), each edge keeping its kind.
Rect lines_bounds(const py::list& lines) {
    Rect box = Rect::of(lines[0]);
    for (py::handle line : lines) {
        const Rect e = Rect::of(line);
        box = {min(box.x, e.x), min(box.y, e.y), max(box.r, e.r), max(box.b, e.b)};
    }
    return box;
}

}  // namespace

void split_paragraph(py::handle page, py::handle paragraph, py::list& out) {
    const Box& p = paragraph.cast<const Box&>();
    const double short_of = (p.r - Num::integer(20)).value();
    std::vector<py::list> pieces;
    py::list new_lines;
    for (py::handle line : element_lines(paragraph)) {
        new_lines.append(line);
        if (closes_piece(line, short_of)) pieces.push_back(std::exchange(new_lines, py::list()));
    }
    if (!new_lines.empty()) pieces.push_back(new_lines);
    py::object load_paragraph = py::type::of<Paragraph>().attr("load_paragraph");
    if (pieces.size() == 1) {
        out.append(load_paragraph(page, pieces.front(), *edges_tuple(p.rect_edges())));
        return;
    }
    for (const py::list& lines : pieces)
        out.append(load_paragraph(page, lines, *edges_tuple(lines_bounds(lines))));
}

}  // namespace tessarik
