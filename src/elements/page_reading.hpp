// PageReading: what a page's own analysis knows of it that its elements read.
//
// Elements hold their page as a Python object and read the page handle's fields (`own`, `doc`,
// `is_ocr`, `scale`, `y`, `getPixmap`) as Python reads them, so any object with those fields
// serves as a page. What the analysis learns beyond them (the turn it read the page in) has no
// Python field: it stands here, a base of the library's Page, so that elements reach it through
// their page without depending on the page analysis, which stands above them.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "bridges/pymupdf/text.hpp"
#include "core/cell_box.hpp"
#include "core/quarter_turn.hpp"

namespace tessarik {

namespace py = pybind11;

// The characters a page's text operations show, in the frame the page was analysed in,
// ordered to find the one at a place: by code point, then left edge.
struct ShownText {
    std::vector<pymupdf::TracedChar> chars;
    double widest = 0;                             // the widest character box
    std::map<std::int64_t, std::size_t> in_operation;  // characters each operation shows
    std::map<std::int64_t, std::array<double, 4>> clips;  // the clip each operation is shown in
    // The clips that cut a glyph shown in them (it shows in part, or not at all), each once:
    // where the page ends a cell's text, whichever glyphs stay visible.
    std::vector<std::array<double, 4>> cutting_clips;
};

struct PageReading {
    // The turn get_base_metas read the page in, from the unrotated frame of its raw text (the
    // identity when it read it unturned, or found no text); parse starts from the identity and
    // turns its elements back by it at the end. Nothing for a page never analysed here, such
    // as one rebuilt from its record.
    std::optional<QuarterTurn> analysed_turn;
    // The rules drawn on the page, as the cells of its ruling raster each covers: those painted
    // from the page's drawings (the raster also takes the separators and borders the analysis
    // draws, which are none of them). The tables made from the page's elements take the ones
    // under them. Nothing for a page never analysed here or read by OCR.
    std::optional<std::vector<CellBox>> drawn_rules;
    // The characters the page's text operations show (text_operations): read when a table
    // first asks, as most pages never need to know, and dropped when the analysis ends.
    mutable std::optional<ShownText> shown_text;
};

// The reading of `page` when the page's analysis read it; null for a page never analysed here,
// None, or any other object with the page's fields.
const PageReading* analysed_reading(py::handle page);

// The turn `page`'s analysis read it in; the identity for a page not analysed here.
QuarterTurn analysed_turn(py::handle page);

// A character of the page's text: its code point and its centre, in the frame the page was
// analysed in.
struct CharAt {
    char32_t code = 0;
    double x = 0, y = 0;
};
// The text operation that shows a character on its page (the one that shows a character of the
// same code point whose box holds its centre, the nearest of several), with the number of
// characters it shows (-1 and 0 where none does), and the clip it is shown in (left, top,
// right, bottom), where the page clips it: only what lies inside shows.
struct ShownBy {
    std::int64_t operation = -1;
    std::size_t chars = 0;
    std::optional<std::array<double, 4>> clip;
};
// What shows a run of text on its page: for each of the characters asked, what shows it; and
// the clips that cut glyphs (ShownText::cutting_clips) and meet the run's area.
struct ShownRun {
    std::vector<ShownBy> chars;
    std::vector<std::array<double, 4>> cutting_clips;
};
// What shows `chars` (and the clips in `area`, left, top, right, bottom, in the frame the page
// was analysed in) on `page`; nothing is known of a page not analysed here, without a PDF page,
// or whose operations cannot be read.
ShownRun text_operations(py::handle page, const std::vector<CharAt>& chars,
                         const std::array<double, 4>& area);

}  // namespace tessarik
