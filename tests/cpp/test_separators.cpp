#include "tables/separators.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "canvas.hpp"
#include "tiling.hpp"

namespace tessarik {
namespace {

using testing::Canvas;
using testing::tiles_with_text_everywhere;
using Bands = std::vector<std::pair<int, int>>;  // text rows [first, last], inclusive

// A bordered 60 x 90 window split into three cells by rules at columns 30 and 60, with the
// given text bands in each cell (text in cell columns 8 to 20).
struct RowOfThree {
    Canvas<> grid{60, 90};
    Canvas<std::uint8_t> text{60, 90};

    explicit RowOfThree(const std::vector<Bands>& cells) {
        grid.border().vline(30).vline(60);
        for (std::size_t k = 0; k < cells.size(); ++k)
            for (auto [first, last] : cells[k]) {
                const std::ptrdiff_t x = 30 * static_cast<std::ptrdiff_t>(k);
                text.block(first, x + 8, last + 1, x + 21);
            }
    }

    // The rows striped across the whole row of cells (columns 0 to 86).
    std::set<int> striped_rows() const {
        std::set<int> out;
        for (int y = 3; y < 57; ++y) {
            bool full = true;
            for (int x = 0; x < 87 && full; ++x) full = grid.at(y, x) == 1;
            if (full) out.insert(y);
        }
        return out;
    }
};

const Bands kGaps12and30 = {{6, 9}, {15, 25}, {35, 45}};

TEST(DealSubBinary, RowVote) {
    struct Case {
        const char* name;
        std::vector<Bands> cells;
        bool ocr;
        std::set<int> rows;
    };
    const Case cases[] = {
        {"agreement draws the floor of the mean",
         {kGaps12and30, {{6, 9}, {17, 25}, {37, 45}}, {{6, 9}, {15, 25}, {33, 45}}},
         false,
         {12, 13, 30, 31}},
        {"one cell short on a PDF page: no vote",
         {kGaps12and30, {{6, 9}, {15, 45}}, {{6, 9}, {15, 45}}},
         false,
         {}},
        {"one cell short on an OCR page: only the fullest votes",
         {kGaps12and30, {{6, 9}, {15, 45}}, {{6, 9}, {15, 45}}},
         true,
         {12, 13, 30, 31}},
        {"a blank cell on a PDF page stops the row",
         {kGaps12and30, {}, kGaps12and30},
         false,
         {}},
        {"a blank cell on an OCR page does not vote",
         {kGaps12and30, {}, kGaps12and30},
         true,
         {12, 13, 30, 31}},
        {"disagreement falls back to the fewest bands, above each band",
         {{{6, 9}, {15, 25}, {35, 45}, {51, 54}},
          {{6, 9}, {16, 25}, {34, 45}},
          {{6, 9}, {16, 25}, {34, 45}}},
         false,
         {14, 15, 32, 33}},
        {"of cells with equally few bands, the first gives the fallback",
         {kGaps12and30, {{6, 9}, {16, 25}, {34, 45}}, {{6, 9}, {15, 25}, {35, 45}, {51, 54}}},
         false,
         {13, 14, 33, 34}},
        {"a first gap below 5 is the top rule's margin",
         {{{1, 2}, {7, 20}, {30, 40}}, {{1, 2}, {7, 20}, {30, 40}}, {{1, 2}, {7, 20}, {30, 40}}},
         false,
         {25, 26}},
        {"a first gap at 5 stays",
         {{{1, 2}, {8, 20}, {30, 40}}, {{1, 2}, {8, 20}, {30, 40}}, {{1, 2}, {8, 20}, {30, 40}}},
         false,
         {5, 6, 25, 26}},
    };
    for (const auto& c : cases) {
        RowOfThree t(c.cells);
        int asked = 0;
        deal_sub_binary(t.grid.view(), t.text.view(), [&] {
            ++asked;
            return c.ocr;
        });
        EXPECT_EQ(t.striped_rows(), c.rows) << c.name;
        EXPECT_EQ(asked, 1) << c.name;
    }
}

TEST(DealSubBinary, VerticalStripeStaysInsideItsCell) {
    // Two rows of cells; text columns apart by 9 blank columns in the top-left cell only.
    Canvas<> grid(60, 60);
    grid.border().hline(30).vline(30);
    Canvas<> text(60, 60);
    text.block(8, 6, 20, 12).block(8, 21, 20, 27);
    auto before = grid;
    deal_sub_binary(grid.view(), text.view(), [] { return false; });
    // Sections end at 11 and start at 21: the stripe is at columns 16 and 17, rows 0 to 29.
    for (std::ptrdiff_t y = 0; y < 60; ++y)
        for (std::ptrdiff_t x = 0; x < 60; ++x) {
            const bool stripe = (x == 16 || x == 17) && y < 30;
            ASSERT_EQ(grid.at(y, x), stripe ? 1 : before.at(y, x)) << y << "," << x;
        }
    EXPECT_TRUE(tiles_with_text_everywhere(find_cells_from_grid(grid.view())));
}

// On a scan the rule between two cells stands in the ruling mask as a band 12 columns wide
// (columns 50 to 61), and the text mask, smeared sideways, carries the left cell's text 3
// columns into it. That spill is no text of the right cell's: no separator parts it from the
// right cell's own text. Where the band is a fill behind part of the row's height, what lies
// on it is text of the cell's, and a gap after it is one.
TEST(DealSubBinary, TextSpilledOverALeftRuleIsNoTextOfTheCell) {
    struct Case {
        const char* name;
        std::ptrdiff_t band_top;  // the band covers rows band_top .. 56
        bool striped;
    };
    for (const Case& k : {Case{"rule", 0, false}, Case{"fill under most of the row", 30, true}}) {
        Canvas<> grid(60, 160);
        grid.border().block(k.band_top, 50, 60, 62);
        Canvas<std::uint8_t> text(60, 160);
        text.block(20, 20, 40, 53).block(20, 100, 40, 130);
        deal_sub_binary(grid.view(), text.view(), [] { return true; }, RuleMarks::scanned);
        bool stripe = false;
        for (std::ptrdiff_t x = 62; x < 100; ++x) stripe = stripe || grid.at(30, x) == 1;
        EXPECT_EQ(stripe, k.striped) << k.name;
    }
}

TEST(DealSubBinary, NoCellsNeverAsksThePage) {
    Canvas<> grid(40, 60);
    Canvas<> text(40, 60);
    text.block(5, 5, 30, 20);
    deal_sub_binary(grid.view(), text.view(), []() -> bool { throw std::logic_error("asked"); });
    EXPECT_EQ(grid.data, std::vector<std::int64_t>(40 * 60, 0));
}

TEST(DealSubBinary, PageErrorsPropagateAfterTheFirstRowIsDrawn) {
    Canvas<> grid(40, 60);
    grid.border();
    Canvas<> text(40, 60);
    text.block(8, 6, 20, 12).block(8, 21, 20, 27);
    EXPECT_THROW(
        deal_sub_binary(grid.view(), text.view(), []() -> bool { throw std::logic_error("x"); }),
        std::logic_error);
    EXPECT_EQ(grid.at(10, 16), 1);
}

TEST(DealSubBinary, SmallerTextMaskIsClamped) {
    RowOfThree t({kGaps12and30, kGaps12and30, kGaps12and30});
    // The third cell lies outside the mask, reads as blank and, on an OCR page, does not vote.
    deal_sub_binary(t.grid.view(), t.text.view().window(0, 0, 40, 50), [] { return true; });
    EXPECT_EQ(t.striped_rows(), (std::set<int>{12, 13, 30, 31}));
}

// Random rule rasters with random text: never reads or writes outside the rasters (the
// sanitizer run checks this) and only ever sets pixels outside the rewritten rule bands.
TEST(DealSubBinary, RandomRastersNeverFail) {
    for (std::uint32_t seed = 7000; seed < 7200; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const int h = pick(0, 80), w = pick(0, 80);
        Canvas<> grid(h, w);
        Canvas<std::uint8_t> text(pick(0, h), pick(0, w));
        if (h > 0 && w > 0) {
            grid.border();
            for (int k = pick(0, 6); k > 0; --k)
                pick(0, 1) ? grid.hline(pick(0, h - 1)) : grid.vline(pick(0, w - 1));
        }
        for (int k = pick(0, 10); k > 0 && text.rows > 0 && text.cols > 0; --k) {
            const int y = pick(0, int(text.rows) - 1), x = pick(0, int(text.cols) - 1);
            text.block(y, x, y + pick(1, 12), x + pick(1, 20));
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_NO_THROW(
            deal_sub_binary(grid.view(), text.view(), [&] { return pick(0, 1) == 1; }));
        for (auto v : grid.data) ASSERT_TRUE(v == 0 || v == 1);
        EXPECT_TRUE(tiles_with_text_everywhere(find_cells_from_grid(grid.view())));
    }
}

}  // namespace
}  // namespace tessarik
