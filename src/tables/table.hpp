// Table and Line: table elements whose rows are text lines and cells boxes.
//
// `grid` (the ruling window) and `binary` (the text mask) are numpy arrays; on the analysis
// roads `grid` is a view onto the raster the table was found in, so every border, separator
// and rule rewrite drawn through it lands in that raster.
#pragma once

#include <cstdint>

#include "elements/elements.hpp"

namespace tessarik {

class Table : public BaseElement {
public:
    std::int64_t rows = 0;
    std::int64_t cols = 0;
    std::int64_t page_number = 0;
    py::object grid = py::none();
    py::object binary = py::none();
    py::object boxs;  // text boxes in page coordinates not yet placed into cells

    // Table(page, lines, *args): the element, with `rows` the number of lines and `cols` the
    // number of cells of the first line.
    Table(py::handle page, py::handle lines, const py::tuple& coords);

    bool is_table() const override { return true; }

    // Draws the closed 3-pixel border into `grid`; nothing without a grid.
    void add_edges();
    // Crops the rectangle and `grid` to the window's rule pixels, then draws the border.
    void clip_edges();
    // Draws the separators the text gaps imply into `grid`.
    void deal_sub_binary();

    int visit_refs(visitproc visit, void* arg) const override;
    void clear_refs() override;
};

// A ruling line: a table with no rows, whatever rows it is given.
class Line : public Table {
public:
    Line(py::handle page_in, const py::tuple& coords) : Table(page_in, py::list(), coords) {}
};

}  // namespace tessarik
