// The masks of a page image (or of one column strip of it) that every later step reads: the
// ink mask, the row- and column-rule masks, and the ruling-line and text-block masks.
//
// All masks are 8-bit 0/1 of the image's size, rows along y. Each function writes into `dst`
// headers the caller allocated (on the Python side, over new numpy arrays), so nothing is
// copied on the way out:
//
//   ink_mask(bgr, binary);                  // dark pixels, with a 10-pixel white frame
//   row_rules(binary, grid_row);            // horizontal runs of >= W/20, thickened by W/300
//   column_rules(binary, grid_col);         // vertical runs of >= H/20, thickened by H/300
//   joining_rules(binary, grid_row, join);  // shorter vertical runs from row rule to row rule
//   rule_boxes(grid_col | join);            // the vertical rules as boxes
//   text_blocks(binary, grid_row, grid_col | join, rules, blocks);
//   copy_marks(rules, grid);                // into the page's zero int64 ruling raster
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

#include "core/cell_box.hpp"
#include "core/raster.hpp"

namespace tessarik {

// Width of the white frame painted over the grey image before thresholding: nothing closer
// than this to an edge (a strip's cuts included) is ever ink.
inline constexpr int kInkFrame = 10;

// Ink mask of a blue-green-red image: grey, white frame, inverted, then an adaptive Gaussian
// threshold (block 15, offset -10, maximum 1): 1 where a pixel is more than 10 grey levels
// darker than its weighted surroundings. OpenCV rejects images that are not 8-bit colour.
void ink_mask(const cv::Mat& image, cv::Mat& dst);

// Opening divisor and thickening divisor of the rule masks: rules are runs of at least an
// image side / 20, thickened across by an image side / 300.
inline constexpr int kRuleLengthDivisor = 20;
inline constexpr int kRuleThicknessDivisor = 300;

// Horizontal rules: erosion then dilation by an element W/20 wide (runs of at least W/20 ink
// pixels survive, moved right by one for an even length), then a footprint of W/300 rows.
// A mask narrower than 20 pixels has no rule; one narrower than 300 is not thickened.
void row_rules(const cv::Mat& binary, cv::Mat& dst);
// Vertical rules: the same turned by a quarter, with H/20 and H/300.
void column_rules(const cv::Mat& binary, cv::Mat& dst);

// A short table on a tall page draws column rules shorter than H/20, which column_rules drops:
// its rows would lose their columns, and each row rule would stand alone. A scan's thick rule
// shows in the ink mask as rims broken at every crossing (whose inside is no ink), and a
// broken rule as pieces. A vertical run of at least W/100 ink pixels (at least 3), its pieces
// bridged across gaps shorter than that, is such a rule between two row rules of `grid_row`
// where it runs from the one to the other. It is thickened by H/300 as the long column rules
// are, and leaves out the rows of the row rules, which the ruling-line mask holds anyway. A
// letter's stroke reaches one row rule at most.
inline constexpr int kJoiningRuleDivisor = 100;
void joining_rules(const cv::Mat& binary, const cv::Mat& grid_row, cv::Mat& dst);

// The rules of a rule mask (column_rules, with joining_rules) as boxes of the cells they cover
// (marked_boxes): the rules printed on the page, which tables tell from the separators and
// borders they draw into the ruling-line mask.
std::vector<CellBox> rule_boxes(const cv::Mat& rules);

// The ruling-line mask (`rules`, the union of the two rule masks) and the text-block mask
// (`blocks`): ink minus rules, blurred 5 x 5 so that dots and hairlines vanish, smeared 12
// pixels sideways so that letters merge, then eroded by 5 rows and dilated by 10 so that
// strips lower than 5 rows go. All four inputs have one size.
void text_blocks(const cv::Mat& binary, const cv::Mat& grid_row, const cv::Mat& grid_col,
                 cv::Mat& rules, cv::Mat& blocks);

// How far the text-block mask carries ink past where it lies: sideways the smear's 12 columns
// and the blur's 2, up or down the 3 rows the dilation reaches past the erosion and the blur's 2.
inline constexpr int kTextSpillColumns = 14;
inline constexpr int kTextSpillRows = 5;

// Copies the marked (non-zero) cells of an 8-bit mask into a raster of the same size that is
// zero, and writes nothing else: the masks a page keeps (its int64 ruling raster, for which
// OpenCV has no depth, and its text raster) lie in memory that takes room only where it is
// written (core/raster_memory.hpp), while OpenCV writes every cell of its results. An 8-bit
// mask of another size is a std::invalid_argument. T is std::int64_t or std::uint8_t.
template <class T>
void copy_marks(const cv::Mat& mask, const RasterView<T>& dst);

}  // namespace tessarik
