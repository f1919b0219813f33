// Where the characters of a line the OCR engine read lie on the page image.
//
// The engine tells a line's box and its text, not where each character stands. Sharing the
// box's width evenly among the characters puts them where a monospaced font would: a wide gap
// before a value across a column rule, or CJK glyphs about twice a digit's width, move every
// later estimate sideways, and the rule then parts the line between the wrong words. The ink
// under the line knows better: its columns of ink and the gaps between them show where the
// words stand.
//
//   std::vector<LineChar> text = ...;                       // the line's characters
//   if (auto places = ink_places(ink, {x0, y0, x1, y1}, text)) ...  // else keep the even share
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/raster.hpp"

namespace tessarik {

// A line's box in pixels of the ink mask: left, top, right, bottom.
struct LineBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A character of the line: its (first) code point, and whether it is white space.
struct LineChar {
    char32_t code = 0;
    bool blank = false;
};

// A character's stretch of the line, [x, r].
struct InkPlace {
    double x = 0, r = 0;
    friend bool operator==(const InkPlace&, const InkPlace&) = default;
};

// How wide a character's glyph is against a Latin letter or digit: CJK and full-width forms
// about twice, thin punctuation about half.
double glyph_weight(char32_t code);

// The places of the characters `text` of the line in `box`, read from the ink mask `ink`
// (any cell not 0 is ink): the line's ink, rules across it left out, parts into words at its
// gaps; the words of the text (parted by white space, and where the script changes, since an
// engine may write no space where a line crosses a gap) are matched to the ink so that white
// space falls in gaps and each word's width fits its glyphs' weights. Each character lies on
// its word's ink in proportion to its weight; white space fills the gap it stands in.
// Nothing when the ink does not match the text: no ink, fewer stretches of ink than words,
// or widths that no matching fits.
std::optional<std::vector<InkPlace>> ink_places(const RasterView<const std::uint8_t>& ink,
                                                const LineBox& box,
                                                const std::vector<LineChar>& text);

}  // namespace tessarik
