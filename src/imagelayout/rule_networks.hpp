// The ruling lines of a page image grouped into networks, each read as a reader reads it:
// a ruled table, a frame around text (page decoration), or a drawing (a chart, a diagram, a
// screenshot), which the picture test must see whole.
//
//   const RuleNetworks nets = rule_networks(ruling_lines(mask, solid), mask);
//   cv::Mat out = network_rules(nets, {NetworkKind::table, NetworkKind::rows});
//
// A network is a set of ruling lines that touch or cross one another (joined across a pixel or
// two of a scan's blur), with the shorter thin straight strokes that touch them: a scan's thick
// rules show holes where they cross and leave pieces between shorter than a ruling line. Its cells are the areas its rules enclose, its bounding box closing the
// open sides, so that a table without outer verticals still has cells. A cell holds text when
// it holds ink that neither crosses it (a plotted line runs from rule to rule) nor includes
// rules of another network; it is a drawing's cell otherwise, or empty.
//
// - table: at least two rules spanning it each way (a grid), at least two cells holding text,
//   the cells holding text at least half of its cells and four times its drawing cells, and
//   fewer than half of them holding paragraphs (a text column parted by a rule is no table);
// - frame: no table, taller than a fifteenth of the mask (as a picture is), a vertical rule,
//   every rule spanning it, no drawing cell, and every cell holding text a column of lines
//   across it: a margin rule, a rule under a running head beside it, a box around a text
//   column or two. A lone vertical rule is one too;
// - rows: no vertical stroke at all: horizontal rules, thin, which no smear makes tall;
// - drawing: everything else.
//
// Rules of tables, frames and rows leave the picture test; a frame is besides the page's
// decoration, taken out of the page before its text is read.
#pragma once

#include <opencv2/core.hpp>

#include <initializer_list>
#include <vector>

namespace tessarik {

enum class NetworkKind { table, frame, rows, drawing };

struct RuleNetwork {
    cv::Rect box;
    NetworkKind kind;
};

struct RuleNetworks {
    std::vector<RuleNetwork> networks;
    // CV_32S, the mask's size: the index + 1 of the network a pixel of the joined rules
    // belongs to, 0 elsewhere.
    cv::Mat labels;
};

// `lines` is the ruling-line mask (ruling_lines), `ink` the ink mask it was taken from; both
// 8-bit 0/1 of one size, only read.
RuleNetworks rule_networks(const cv::Mat& lines, const cv::Mat& ink);

// The pixels of `lines` that belong to networks of the given kinds, as an 8-bit 0/1 mask.
cv::Mat network_rules(const RuleNetworks& nets, const cv::Mat& lines,
                      std::initializer_list<NetworkKind> kinds);

}  // namespace tessarik
