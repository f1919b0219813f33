// Whether the cells a table keeps tile what it keeps, for the kernel tests of the cell grid.
//
// The cell finder gives every slot a cell of its own, and slots inside another cell's merged
// area overlap it; once text is placed and empty rows and columns are dropped, the kept cells
// must be disjoint rectangles over the kept places: each place held by its own cell or
// covered (0/0) under exactly one merged cell, and no place with text covered.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <sstream>
#include <vector>

#include "tables/cell_layout.hpp"

namespace tessarik {

// Spells a cell out in failure messages (found by argument-dependent lookup).
inline void PrintTo(const CellRect& c, std::ostream* os) {
    *os << "(" << c.x << "," << c.y << "," << c.r << "," << c.b << " spans " << c.row_span << "x"
        << c.col_span << ")";
}

}  // namespace tessarik

namespace tessarik::testing {

// Where the slots of grid column j (row i) end: where the next column's (row's) cells begin,
// or where the last cells end.
inline std::int64_t slot_r(const CellGrid& grid, std::size_t j) {
    return j + 1 < grid.front().size() ? grid.front()[j + 1].x : grid.front().back().r;
}
inline std::int64_t slot_b(const CellGrid& grid, std::size_t i) {
    return i + 1 < grid.size() ? grid[i + 1].front().y : grid.back().front().b;
}

// Which cells receive text when one box of text is centred in each slot that `has_text`
// names, each box going where layout puts it: into the first cell that holds its centre.
inline std::vector<std::vector<bool>> filled_from_slots(
    const CellGrid& grid, const std::function<bool(std::size_t, std::size_t)>& has_text) {
    std::vector<std::vector<bool>> filled;
    for (const auto& row : grid) filled.emplace_back(row.size(), false);
    for (std::size_t i = 0; i < grid.size(); ++i)
        for (std::size_t j = 0; j < grid[i].size(); ++j) {
            if (!has_text(i, j)) continue;
            const CellRect& c = grid[i][j];
            const auto mid = [](std::int64_t a, std::int64_t b) {
                return static_cast<double>(a + b) / 2;
            };
            if (const auto at = cell_holding(grid, mid(c.x, slot_r(grid, j)),
                                             mid(c.y, slot_b(grid, i))))
                filled[at->row][at->col] = true;
        }
    return filled;
}

// The check itself, on the result of prune_cells(grid, filled).
inline ::testing::AssertionResult tiles(const CellGrid& grid,
                                        const std::vector<std::vector<bool>>& filled,
                                        const PrunedGrid& pruned) {
    const std::size_t nr = pruned.rows.size(), nc = pruned.cols.size();
    if (pruned.cells.size() != nr) return ::testing::AssertionFailure() << "rows of cells";
    std::vector<std::vector<int>> holders(nr, std::vector<int>(nc, 0));
    std::vector<const CellRect*> shown;
    for (std::size_t p = 0; p < nr; ++p) {
        if (pruned.cells[p].size() != nc) return ::testing::AssertionFailure() << "row " << p;
        for (std::size_t q = 0; q < nc; ++q) {
            const CellRect& c = pruned.cells[p][q];
            const CellRect& slot = grid[pruned.rows[p]][pruned.cols[q]];
            std::ostringstream at;
            at << "kept place (" << p << ", " << q << ")";
            if (c.row_span == 0 && c.col_span == 0) {
                if (filled[pruned.rows[p]][pruned.cols[q]])
                    return ::testing::AssertionFailure() << at.str() << " has text but is covered";
                continue;
            }
            if (c.row_span < 1 || c.col_span < 1 || p + c.row_span > nr || q + c.col_span > nc)
                return ::testing::AssertionFailure()
                       << at.str() << " spans " << c.row_span << "x" << c.col_span;
            // Its rectangle starts at its slot and holds the slots of its whole area.
            const std::int64_t area_r = slot_r(grid, pruned.cols[q + c.col_span - 1]);
            const std::int64_t area_b = slot_b(grid, pruned.rows[p + c.row_span - 1]);
            if (c.x != slot.x || c.y != slot.y || c.r < area_r || c.b < area_b)
                return ::testing::AssertionFailure()
                       << at.str() << " rectangle " << c.x << "," << c.y << "," << c.r << ","
                       << c.b << " for an area ending at " << area_r << "," << area_b;
            for (std::size_t a = p; a < p + c.row_span; ++a)
                for (std::size_t b = q; b < q + c.col_span; ++b) ++holders[a][b];
            shown.push_back(&c);
        }
    }
    for (std::size_t p = 0; p < nr; ++p)
        for (std::size_t q = 0; q < nc; ++q)
            if (holders[p][q] != 1)
                return ::testing::AssertionFailure() << "kept place (" << p << ", " << q
                                                     << ") is held " << holders[p][q] << " times";
    for (std::size_t k = 0; k < shown.size(); ++k)
        for (std::size_t l = k + 1; l < shown.size(); ++l) {
            const CellRect &a = *shown[k], &b = *shown[l];
            if (a.x < b.r && b.x < a.r && a.y < b.b && b.y < a.b)
                return ::testing::AssertionFailure()
                       << "cells at " << a.x << "," << a.y << " and " << b.x << "," << b.y
                       << " overlap";
        }
    return ::testing::AssertionSuccess();
}

// Text centred in the slots `has_text` names, laid into the grid and pruned: the kept cells
// must tile.
inline ::testing::AssertionResult tiles_with_text_in(
    const CellGrid& grid, const std::function<bool(std::size_t, std::size_t)>& has_text) {
    const auto filled = filled_from_slots(grid, has_text);
    return tiles(grid, filled, prune_cells(grid, filled));
}

inline ::testing::AssertionResult tiles_with_text_everywhere(const CellGrid& grid) {
    return tiles_with_text_in(grid, [](std::size_t, std::size_t) { return true; });
}

}  // namespace tessarik::testing
