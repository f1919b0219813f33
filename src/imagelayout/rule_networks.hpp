// The ruling lines of a page image grouped into networks, each read as a reader reads it:
// a ruled table, a frame around text (page decoration), or a drawing (a chart, a diagram, a
// screenshot), which the picture test must see whole.
//
//   const cv::Mat lines = ruling_lines(mask, solid);
//   const RuleNetworks nets = rule_networks(lines, mask);
//   cv::Mat drawings = network_rules(nets, lines.size(), NetworkKind::drawing);
//
// A network is a set of ruling lines that touch or cross one another (joined across a pixel
// or two of a scan's blur), with the shorter thin straight strokes that touch them: a scan's
// thick rules show holes where they cross and leave pieces between shorter than a ruling line.
// Its cells are the areas its rules enclose, its bounding box closing the open sides, so that
// a table without outer verticals still has cells. A cell holds text when it holds ink that
// neither crosses it (a plotted line runs from rule to rule) nor includes rules of another
// network; it is a drawing's cell otherwise, or empty.
//
// - low: no taller than a fifteenth of the mask (as a picture must be), or without a vertical
//   stroke (horizontal rules, thin): nothing of it smears into a blob tall enough for a
//   picture, so it is not read further. A box or grid closed on its four sides by spanning
//   rules, nothing of a drawing in it and text in every cell (a sidebar, a boxed list), that
//   is no table or frame, is read as low too;
// - table: at least two rules spanning it each way, or two across and one down with room for
//   cells on either side (a grid; a chart's axis runs along its edge), two cells or more
//   holding text, the cells holding text at least half of its cells and four times its
//   drawing cells, and fewer than half of them holding paragraphs (a text column parted by a
//   rule is no table);
// - frame: no table, every rule spanning it, no drawing cell, and every cell holding text a
//   column of lines across it: a margin rule, a rule under a running head beside it, a box
//   around a text column or two. A lone tall vertical rule is one too;
// - drawing: everything else.
//
// Rules of tables, frames and low networks leave the picture test, as every ruling line did
// before networks were read; a frame is besides the page's decoration, taken out of the page
// before its text is read.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace tessarik {

enum class NetworkKind { table, frame, low, drawing };

// `box` is the network's bounding box in the mask; `rules` its ruling-line pixels there (8-bit
// 0/1), empty for a low network, which is not read.
struct RuleNetwork {
    cv::Rect box;
    NetworkKind kind;
    cv::Mat rules;
};

struct RuleNetworks {
    std::vector<RuleNetwork> networks;
};

// `lines` is the ruling-line mask (ruling_lines), `ink` the ink mask it was taken from; both
// 8-bit 0/1 of one size, only read.
RuleNetworks rule_networks(const cv::Mat& lines, const cv::Mat& ink);

// The ruling-line pixels of the read networks of one kind, as an 8-bit 0/1 mask of `size`.
cv::Mat network_rules(const RuleNetworks& nets, const cv::Size& size, NetworkKind kind);

}  // namespace tessarik
