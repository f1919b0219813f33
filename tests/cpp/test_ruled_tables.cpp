/*
 * Tests the ruled-table helpers on small hand-drawn canvases: rule_runs groups the rows and
 * columns of a rule mask holding rule pixels, long_rule and table_rect read those runs, plan_merge
 * judges from the text between two tables whether they are one, and draw_merge_rules rewrites the
 * mask for a merge, whose cells must then pass tiles_with_text_everywhere.
 */
#include "imagelayout/ruled_tables.hpp"

#include <gtest/gtest.h>

#include "canvas.hpp"
#include "tiling.hpp"

namespace tessarik {
namespace {

using testing::Canvas;
using Positions = std::vector<std::int64_t>;

TEST(RuleRuns, AMaskWithoutRulesHasNoRun) {
    Canvas<> grid(40, 60);
    const RuleRuns runs = rule_runs(grid.view());
    EXPECT_TRUE(runs.rows.empty());
    EXPECT_TRUE(runs.cols.empty());
}

// Canvas blocks are half-open: block(10, 5, 11, 25) sets row 10, columns 5..24. Row 10 holds 20 +
// 25 = 45 pixels, so a row run's longest is the fullest row's total, not its longest single rule.
TEST(RuleRuns, RowRunsCountTheRulePixelsOfTheirFullestRowAcrossTheStrip) {
    Canvas<> grid(60, 100);
    // Rows 10-11: two separate rules of 20 and 25 pixels in one row; row 11 is shorter.
    grid.block(10, 5, 11, 25).block(10, 60, 11, 85).block(11, 5, 12, 15);
    grid.vline(50, 30, 41);  // rows 30-40, one pixel each
    const RuleRuns runs = rule_runs(grid.view());
    ASSERT_EQ(runs.rows.size(), 2u);
    EXPECT_EQ(runs.rows[0].first, 10);
    EXPECT_EQ(runs.rows[0].last, 11);
    EXPECT_EQ(runs.rows[0].longest, 45);
    EXPECT_EQ(runs.rows[1].first, 30);
    EXPECT_EQ(runs.rows[1].last, 40);
    EXPECT_EQ(runs.rows[1].longest, 1);
    // Columns 5-24, 50 and 60-84 hold rule pixels.
    ASSERT_EQ(runs.cols.size(), 3u);
    // Row 11's short rule lies within columns 5..14, so it does not widen the first column run.
    EXPECT_EQ((std::pair{runs.cols[0].first, runs.cols[0].last}), (std::pair<std::int64_t, std::int64_t>{5, 24}));
    EXPECT_EQ((std::pair{runs.cols[1].first, runs.cols[1].last}), (std::pair<std::int64_t, std::int64_t>{50, 50}));
    EXPECT_EQ((std::pair{runs.cols[2].first, runs.cols[2].last}), (std::pair<std::int64_t, std::int64_t>{60, 84}));
}

// Traced: 250/1000 = 0.25 passes; 250/1001 is just under 0.25 and fails, where integer division
// 1001/4 = 250 would let it pass.
TEST(LongRule, AQuarterOfTheStripWidthRealDivision) {
    auto run = [](std::int64_t longest) { return RuleRun{0, 0, longest}; };
    EXPECT_FALSE(long_rule(run(249), 1000));
    EXPECT_TRUE(long_rule(run(250), 1000));
    EXPECT_FALSE(long_rule(run(250), 1001));
    EXPECT_TRUE(long_rule(run(251), 1001));
}

TEST(TableRect, EdgesAreTheFirstAndLastEntriesOfTheRuns) {
    // TableRect reads left, top, right, bottom: the column run gives 40 and 90, the row run 12 and
    // 19, and the row run's longest plays no part.
    const TableRect t = table_rect(RuleRun{12, 19, 300}, RuleRun{40, 90, 0});
    EXPECT_EQ(t, (TableRect{40, 12, 90, 19}));
}

TEST(HoldsRule, OnlyARulePixelInsideTheWindowCounts) {
    Canvas<> grid(20, 20);
    grid.block(5, 5, 6, 6);
    // Edges are inclusive: {5,5,5,5} is the single pixel (5, 5), while a left edge of 6 leaves
    // column 5 out.
    EXPECT_TRUE(window_of(grid.view(), TableRect{5, 5, 5, 5}).any_set());
    EXPECT_FALSE(window_of(grid.view(), TableRect{6, 0, 19, 19}).any_set());
}

// Text blocks of a strip 200 wide: rows of three blocks 10 rows high, in columns 10-49,
// 70-119 and 140-189 (gap midpoints 59 and 129).
Canvas<std::uint8_t> three_column_text(std::ptrdiff_t rows, std::ptrdiff_t first, std::ptrdiff_t last,
                                       std::ptrdiff_t step) {
    Canvas<std::uint8_t> text(rows, 200);
    for (std::ptrdiff_t y = first; y + 10 <= last; y += step)
        text.block(y, 10, y + 10, 50).block(y, 70, y + 10, 120).block(y, 140, y + 10, 190);
    return text;
}

TEST(PlanMerge, NoTextBetweenTheTablesMeansNoMerge) {
    Canvas<std::uint8_t> text(200, 200);
    // The tables span rows 10..60 and 120..125; rows 61..119 between them are blank, and the union
    // is their bounding box.
    const MergePlan plan = plan_merge(text.view(), TableRect{5, 10, 195, 60}, TableRect{5, 120, 195, 125});
    EXPECT_EQ(plan.verdict, MergeVerdict::normal);
    EXPECT_TRUE(plan.c_middle.empty());
    EXPECT_EQ(plan.united, (TableRect{5, 10, 195, 125}));
}

TEST(PlanMerge, ALineLikeTableInTheSameRowsAsThePreviousHasNoTextBetween) {
    Canvas<std::uint8_t> text = three_column_text(200, 0, 200, 20);
    // The second table's rows 55..60 lie within the first's rows 10..60, leaving no rows between
    // them.
    const MergePlan plan = plan_merge(text.view(), TableRect{5, 10, 100, 60}, TableRect{120, 55, 190, 60});
    EXPECT_EQ(plan.verdict, MergeVerdict::normal);
}

TEST(PlanMerge, TextSetInColumnsBetweenTheTablesMerges) {
    // Blocks at rows 70, 90, 110 and 130 fill the rows between the tables, each showing the two
    // column gaps; with both tables at full width, both position lists hold the midpoints.
    Canvas<std::uint8_t> text = three_column_text(200, 70, 150, 20);
    const MergePlan plan = plan_merge(text.view(), TableRect{0, 10, 199, 60}, TableRect{0, 150, 199, 155});
    EXPECT_EQ(plan.verdict, MergeVerdict::merge);
    EXPECT_EQ(plan.c_middle, (Positions{59, 129}));
    EXPECT_EQ(plan.middle, (Positions{59, 129}));
    EXPECT_EQ(plan.united, (TableRect{0, 10, 199, 155}));
}

TEST(PlanMerge, ASingleRowSliceWithColumnGapsAlwaysMerges) {
    Canvas<std::uint8_t> text(200, 200);
    // A single slice of two blocks; the blank columns between them still show as gaps.
    text.block(80, 10, 100, 50).block(80, 140, 100, 190);
    const MergePlan plan = plan_merge(text.view(), TableRect{0, 10, 199, 60}, TableRect{0, 150, 199, 152});
    EXPECT_EQ(plan.verdict, MergeVerdict::merge);
}

TEST(PlanMerge, RowsWithoutTheColumnGapsKeepTheTableApart) {
    // Two rows of columns, then two rows of running text (one pixel high, so that the gaps
    // still show across the whole): 2 of 4 slices show the gaps, 2 show none.
    Canvas<std::uint8_t> text = three_column_text(260, 70, 110, 20);
    text.hline(110, 10, 190).hline(130, 10, 190);
    // Slices at rows 70 and 90 come from blocks, those at 110 and 130 from the full-width lines.
    const MergePlan plan = plan_merge(text.view(), TableRect{0, 10, 199, 60}, TableRect{0, 150, 199, 152});
    EXPECT_EQ(plan.verdict, MergeVerdict::separate);
}

TEST(PlanMerge, ThresholdsFollowTheNumberOfRowSlices) {
    // Three slices: two with the gaps and one with none merge; one with the gaps does not.
    Canvas<std::uint8_t> two_of_three = three_column_text(260, 70, 110, 20);
    // Blocks at rows 70 and 90 plus one full line at 110: two of three slices show the gaps.
    two_of_three.hline(110, 10, 190);
    EXPECT_EQ(plan_merge(two_of_three.view(), TableRect{0, 10, 199, 60}, TableRect{0, 150, 199, 152}).verdict,
              MergeVerdict::merge);
    Canvas<std::uint8_t> one_of_three = three_column_text(260, 70, 90, 20);
    // Only one block row fits before row 90, then two full lines: one of three slices shows the
    // gaps.
    one_of_three.hline(90, 10, 190).hline(110, 10, 190);
    EXPECT_EQ(plan_merge(one_of_three.view(), TableRect{0, 10, 199, 60}, TableRect{0, 150, 199, 152}).verdict,
              MergeVerdict::separate);
}

TEST(DrawMergeRules, RowsBelowAThirdOfTheFullestAreClearedAndTheGapsRuled) {
    Canvas<> grid(40, 30);
    grid.vline(0).vline(29);  // every row holds these 2 pixels
    grid.hline(2);            // 30 pixels: the fullest row
    grid.hline(20, 1, 8);     // 7 + 2 = 9 pixels, under a third
    grid.hline(30, 1, 9);     // 8 + 2 = 10 pixels, a third exactly
    MergePlan plan;
    plan.verdict = MergeVerdict::merge;
    // The union covers the whole canvas, columns 0..29 and rows 0..39, with one middle position,
    // 14.
    plan.united = TableRect{0, 0, 29, 39};
    plan.middle = {14};
    // Rows under a third of the fullest row's 30 pixels are cleared entirely, border pixels
    // included; a 2-column rule at 14..15 then runs down every row of the union, and rows of 10 or
    // more pixels keep theirs.
    draw_merge_rules(grid.view(), plan, 10);
    for (std::ptrdiff_t x = 0; x < 30; ++x) {
        EXPECT_EQ(grid.at(2, x), 1);
        EXPECT_EQ(grid.at(30, x), 1);
        if (x != 14 && x != 15) {
            EXPECT_EQ(grid.at(20, x), 0) << x;
            EXPECT_EQ(grid.at(5, x), 0) << x;  // crossed only by the vertical rules
        }
    }
    for (std::ptrdiff_t y = 0; y < 40; ++y) {
        EXPECT_EQ(grid.at(y, 14), 1);
        EXPECT_EQ(grid.at(y, 15), 1);
    }
    // The rewritten grid must still split into cells that pass tiles_with_text_everywhere.
    EXPECT_TRUE(testing::tiles_with_text_everywhere(find_cells_from_grid(grid.view())));
}

TEST(DrawMergeRules, WithoutGapsAcrossTheUnionOnlyTheRowsBelowThePreviousTableAreRuled) {
    Canvas<> grid(40, 30);
    MergePlan plan;
    plan.verdict = MergeVerdict::merge;
    plan.united = TableRect{5, 4, 29, 35};
    // Only c_middle is set; its 10 counts from the union's left edge 5, so the rule lands at
    // columns 15..16.
    plan.c_middle = {10};
    // Ruling starts at row 20; the stripe covers rows 20 to 34, and columns 14 and 17 beside it
    // stay blank.
    draw_merge_rules(grid.view(), plan, 20);
    for (std::ptrdiff_t y = 0; y < 40; ++y) {
        const int want = y >= 20 && y < 35 ? 1 : 0;
        EXPECT_EQ(grid.at(y, 15), want) << y;
        EXPECT_EQ(grid.at(y, 16), want) << y;
        EXPECT_EQ(grid.at(y, 14), 0);
        EXPECT_EQ(grid.at(y, 17), 0);
    }
    EXPECT_TRUE(testing::tiles_with_text_everywhere(find_cells_from_grid(grid.view())));
}

}  // namespace
}  // namespace tessarik
