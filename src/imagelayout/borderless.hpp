// The borderless layout of a column strip: its text blocks cut into row bands, bands whose
// column gaps line up grown into tables without rules, and every other band made a text line,
// the lines grouped into paragraphs by indentation, short lines and tall lines.
//
//   cv::Mat working;
//   smear_text_rows(block_binary, working);        // letters of a line merged
//   BorderlessLayout out = lay_out_bands(view of working);
//   paint_strokes(grid, out.strokes);              // the rules the tables are laid out from
//   for (const BorderlessUnit& u : out.units) ...  // tables and paragraphs, in closing order
//
// The bands tile the strip's text rows, each line reaching down to the next; the units made
// of them reach from the first text row to the row after the last, never over the empty rows
// above and below the text. The band machine only reads the working mask; the rules it
// decides on are handed back as strokes, so that they can be drawn into a ruling raster of
// any integer type.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <variant>
#include <vector>

#include "core/raster.hpp"
#include "tables/edges.hpp"

namespace tessarik {

// The working mask: an erosion by a footprint of 5 rows (vertical ink runs shorter than 5
// pixels go), then a dilation by one of 15 columns (each pixel widened 7 to either side).
void smear_text_rows(const cv::Mat& block_binary, cv::Mat& working);

// A rectangle of a text line or paragraph in strip pixels, as the band machine forms it.
struct BandRect {
    std::int64_t x = 0, y = 0, r = 0, b = 0;
    friend bool operator==(const BandRect&, const BandRect&) = default;
};

// A band block closed as a table: its windows cover rows top to bottom (both included) and
// every column of the strip.
struct BandTable {
    std::int64_t top = 0, bottom = 0;
    friend bool operator==(const BandTable&, const BandTable&) = default;
};

struct BandParagraph {
    BandRect rect;
    std::vector<BandRect> lines;
    friend bool operator==(const BandParagraph&, const BandParagraph&) = default;
};

using BorderlessUnit = std::variant<BandTable, BandParagraph>;

// Pixels of the ruling raster to set to 1: rows [y0, y1) and columns [x0, x1), or, for a
// border, the closed 3-pixel frame of that window (Table.add_edges).
struct RuleStroke {
    std::int64_t y0 = 0, x0 = 0, y1 = 0, x1 = 0;
    bool border = false;
    friend bool operator==(const RuleStroke&, const RuleStroke&) = default;
};

struct BorderlessLayout {
    std::vector<BorderlessUnit> units;  // in the order they were closed
    std::vector<RuleStroke> strokes;
};

// The band machine over a working mask. A mask without ink above the profile threshold gives
// no unit and no stroke.
BorderlessLayout lay_out_bands(const RasterView<const std::uint8_t>& working);

// Draws the strokes into a ruling raster of the working mask's shape, clamped to it.
template <class G>
void paint_strokes(const RasterView<G>& grid, const std::vector<RuleStroke>& strokes) {
    for (const RuleStroke& s : strokes) {
        if (s.border)
            add_edges(grid.window(s.y0, s.x0, s.y1, s.x1));
        else
            grid.fill(s.y0, s.x0, s.y1, s.x1, G(1));
    }
}

}  // namespace tessarik
