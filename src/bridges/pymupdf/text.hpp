// A page's text through PyMuPDF: raw text dictionaries (whole, clipped, read through the page's
// turn), their lines turned in place, and the library's own text operations.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/quarter_turn.hpp"

namespace tessarik::pymupdf {

namespace py = pybind11;

// Page operations. `page` is the library's page object; None raises AttributeError naming
// the operation, as any attribute lookup on None does.
py::object raw_text(py::handle page, py::handle clip);  // the "rawdict" of a clip rectangle
// The "lines" of every block of the "rawdict" of a clip rectangle, in block order, an image
// block giving an empty list: what raw_text(page, clip) holds, without the cost of encoding
// every image of the page into its image blocks (which a clipped extraction reports even far
// outside the clip).
py::list raw_block_lines(py::handle page, py::handle clip);
// The raw text dictionary of the whole page, in the unrotated frame, from a text page made
// with the clip flag alone: no image blocks, and none of the characters the page does not show
// (outside its bounds, or cut away by a clip path), as the clipped readings leave them out.
py::object page_raw_dict(py::handle page);
// The same read in the frame `turn` leads to, `unturned` being page_raw_dict's reading: made
// through the turn, so that lines and blocks are grouped as that frame reads, with the
// characters' boxes (and origins) those of `unturned` turned wherever the two readings pair
// up character by character, the turned reading's own elsewhere.
py::object turned_raw_dict(py::handle page, py::handle unturned, const QuarterTurn& turn);
// The lines of a raw text dictionary, each with its writing direction ("dir"; none without
// one) and the number of its characters.
std::vector<WrittenLine> written_lines(py::handle raw);
// Turns raw text in place: every box ("bbox"), origin and writing direction ("dir") of the
// lines of `line_lists` (each the "lines" of a raw text block, in the dictionary's form), of
// their spans and of their characters. Each mapping is turned once however often it is
// reached (the parts of a block cut in two share its characters).
void turn_raw_lines(py::handle line_lists, const QuarterTurn& turn);

// A character as the page's content stream shows it: the text operation that shows it (its
// sequence number on the page), its code point and its box (left, top, right, bottom) in the
// unrotated frame. Characters a clip hides are among them.
struct TracedChar {
    std::int64_t operation = -1;
    char32_t code = 0;
    std::array<double, 4> box{};
};
// The page's text as its content stream shows it: every character its text operations show,
// in their order (its "texttrace"), and the clip each operation is shown in, by sequence
// number, for the operations shown inside one (the bounds of the clips in effect, intersected,
// in the unrotated frame). No clip is known where the clips cannot be read.
struct TracedText {
    std::vector<TracedChar> chars;
    std::map<std::int64_t, std::array<double, 4>> clips;
};
TracedText traced_text(py::handle page);
// The clip each text operation of the page is shown in (filled, stroked and invisible text,
// as the trace lists them), in the order the page shows them: the bounds of the clips in
// effect, intersected, in the unrotated frame; none for an operation outside every clip.
// Nothing for a page object other than the library's, or where the page cannot be run.
std::optional<std::vector<std::optional<std::array<double, 4>>>> text_clips(py::handle page);

py::object get_text(py::handle page, py::handle option, py::handle clip, py::handle flags);
py::object get_textpage(py::handle page, py::handle clip, py::handle flags);
// Text and image blocks as (x0, y0, x1, y1, text, number, type) tuples; type 1 is an image.
py::object text_blocks(py::handle page);

}  // namespace tessarik::pymupdf
