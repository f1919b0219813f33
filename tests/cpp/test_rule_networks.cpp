/*
 * Draws synthetic ink masks of rules, letter blocks and chart shapes on a blank 900 x 700 page,
 * runs them through ruling_lines and then rule_networks, and checks the kind each network is given
 * and the rule pixels network_rules hands back for each kind.
 */
#include "imagelayout/rule_networks.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <functional>

#include "imagelayout/pictures.hpp"

namespace tessarik {
namespace {

// A 900 x 700 ink mask: ruling lines are 50 or more pixels long and thinner than 10.
cv::Mat page() { return cv::Mat::zeros(900, 700, CV_8UC1); }

// Rules are 2 pixels thick: hrule covers columns x0..x1-1 in rows y and y+1, and vrule is the same
// turned on its side.
void hrule(cv::Mat& m, int x0, int x1, int y) { m(cv::Rect(x0, y, x1 - x0, 2)).setTo(1); }
void vrule(cv::Mat& m, int x, int y0, int y1) { m(cv::Rect(x, y0, 2, y1 - y0)).setTo(1); }

// Letters 6 wide, 12 high, 4 apart, over columns x0 .. x1: no stroke of them is a rule.
void words(cv::Mat& m, int x0, int x1, int y) {
    // Letters start every 10 columns while one still fits, so words(m, 130, 230, y) draws ten, the
    // last at columns 220..225.
    for (int x = x0; x + 6 <= x1; x += 10) m(cv::Rect(x, y, 6, 12)).setTo(1);
}

// Sorting lets each case's expected list compare as a multiset.
std::vector<NetworkKind> kinds(const cv::Mat& ink) {
    std::vector<NetworkKind> out;
    const cv::Mat lines = ruling_lines(ink, {});
    for (const RuleNetwork& n : rule_networks(lines, ink).networks) out.push_back(n.kind);
    std::sort(out.begin(), out.end());  // in no particular order
    return out;
}

// Vertical rules at columns 100, 300 and 500 and horizontal ones every 40 rows from 100; vrule
// runs to 262 and hrule to 502 so each end reaches the 2-pixel rule it meets. With text, each of
// the 4 by 2 cells gets a row of letters 14 rows below its top rule.
void grid(cv::Mat& m, bool text) {
    const int xs[] = {100, 300, 500}, ys[] = {100, 140, 180, 220, 260};
    for (int x : xs) vrule(m, x, 100, 262);
    for (int y : ys) hrule(m, 100, 502, y);
    if (text)
        for (int y = 114; y < 260; y += 40)
            for (int x : {130, 330}) words(m, x, x + 100, y);
}

// A text column of 30 lines beside a margin rule, under a rule along its running head.
void margin_rule(cv::Mat& m) {
    hrule(m, 60, 640, 60);
    vrule(m, 60, 60, 840);
    // Text lines start every 24 rows from 80 through 800, between columns 90 and 620, right of the
    // margin rule at column 60.
    for (int y = 80; y < 820; y += 24) words(m, 90, 620, y);
}

using Kinds = std::vector<NetworkKind>;
constexpr NetworkKind kTable = NetworkKind::table, kFrame = NetworkKind::frame,
                      kLow = NetworkKind::low, kDrawing = NetworkKind::drawing;

TEST(RuleNetworks, ReadAsAReaderReadsThem) {
    struct Case {
        const char* name;
        std::function<void(cv::Mat&)> draw;
        Kinds expected;
    };
    const Case cases[] = {
        {"ruled table", [](cv::Mat& m) { grid(m, true); }, {kTable}},
        {"empty grid", [](cv::Mat& m) { grid(m, false); }, {kDrawing}},
        {"two columns open at their sides",
         [](cv::Mat& m) {
             for (int y : {100, 140, 380}) hrule(m, 100, 502, y);
             // One vertical rule divides the two columns; nothing closes the left or right side.
             vrule(m, 300, 100, 382);
             for (int y = 114; y < 380; y += 40)
                 for (int x : {130, 330}) words(m, x, x + 100, y);
         },
         {kTable}},
        {"margin rule and running head", margin_rule, {kFrame}},
        {"box around a text column",
         [](cv::Mat& m) {
             margin_rule(m);
             vrule(m, 640, 60, 840);
             hrule(m, 60, 642, 840);
         },
         {kFrame}},
        {"text column holding a table",
         [](cv::Mat& m) {
             margin_rule(m);
             // The column's text where the table goes is erased first, so the grid's cells hold
             // only their own letters.
             m(cv::Rect(90, 100, 600, 200)).setTo(0);
             grid(m, true);
         },
         {kTable, kFrame}},
        {"lone tall rule", [](cv::Mat& m) { vrule(m, 300, 100, 800); }, {kFrame}},
        {"lone short rule", [](cv::Mat& m) { vrule(m, 300, 100, 155); }, {kLow}},
        {"horizontal rules", [](cv::Mat& m) { hrule(m, 100, 600, 300), hrule(m, 100, 600, 340); },
         {kLow, kLow}},
        {"bar chart",
         [](cv::Mat& m) {
             hrule(m, 100, 600, 600);
             vrule(m, 100, 200, 602);
             for (int k = 0; k < 5; ++k) {
                 // Five bars 52 wide and 90 apart, tops rising 70 rows each from 540, their sides
                 // standing on the axis at row 600.
                 const int x = 130 + 90 * k, top = 540 - 70 * k;
                 vrule(m, x, top, 600), vrule(m, x + 50, top, 600), hrule(m, x, x + 52, top);
             }
         },
         {kDrawing}},
        {"line chart on gridlines",
         [](cv::Mat& m) {
             for (int y = 200; y <= 600; y += 100) hrule(m, 100, 600, y);
             vrule(m, 100, 200, 602);
             // A 2-pixel diagonal drawn across all five gridlines.
             cv::line(m, {110, 580}, {590, 220}, cv::Scalar(1), 2);
         },
         {kDrawing}},
    };
    for (const Case& c : cases) {
        cv::Mat ink = page();
        c.draw(ink);
        EXPECT_EQ(kinds(ink), c.expected) << c.name;
    }
}

TEST(RuleNetworks, RulesOfOneKindOnly) {
    cv::Mat ink = page();
    // The clear a few lines down erases this first grid, whose rules all lie inside the cleared
    // rectangle, leaving the table-in-a-column page plus a rule at row 870.
    grid(ink, true);
    margin_rule(ink);
    ink(cv::Rect(90, 100, 600, 200)).setTo(0);
    grid(ink, true);
    hrule(ink, 100, 600, 870);
    const cv::Mat lines = ruling_lines(ink, {});
    const RuleNetworks nets = rule_networks(lines, ink);
    const cv::Mat table = network_rules(nets, ink.size(), kTable);
    const cv::Mat frame = network_rules(nets, ink.size(), kFrame);
    // Five pixels wider than the grid on each side; inside it the table mask must match the line
    // mask exactly.
    const cv::Rect in_grid(95, 95, 412, 172);
    EXPECT_EQ(cv::countNonZero(table(in_grid) != lines(in_grid)), 0);
    // Table and frame pixels plus the line pixels of rows 860..899, where the lone row-870 rule
    // sits, must add up to every line pixel.
    EXPECT_EQ(cv::countNonZero(table) + cv::countNonZero(frame) +
                  cv::countNonZero(lines(cv::Rect(0, 860, 700, 40))),
              cv::countNonZero(lines));
    EXPECT_EQ(cv::countNonZero(frame & table), 0);
    EXPECT_EQ(cv::countNonZero(network_rules(nets, ink.size(), kDrawing)), 0);
    // A low network is not read: it has no rules of its own to give.
    EXPECT_EQ(cv::countNonZero(network_rules(nets, ink.size(), kLow)), 0);
}

TEST(RuleNetworks, AMaskWithoutRulesHasNone) {
    cv::Mat ink = page();
    words(ink, 100, 600, 300);
    // Each letter is a 6 by 12 block, far shorter than the 50-pixel rules these pages use.
    EXPECT_TRUE(rule_networks(ruling_lines(ink, {}), ink).networks.empty());
}

}  // namespace
}  // namespace tessarik
