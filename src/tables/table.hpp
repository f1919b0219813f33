// Table and Line: table elements whose rows are text lines and cells boxes.
//
// `grid` (the ruling window) and `binary` (the text mask) are numpy arrays; on the analysis
// roads `grid` is a view onto the raster the table was found in, so every border, separator
// and rule rewrite drawn through it lands in that raster.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/cell_box.hpp"
#include "elements/elements.hpp"
#include "tables/cell_grid.hpp"

namespace tessarik {

class Table : public BaseElement {
public:
    std::int64_t rows = 0;
    std::int64_t cols = 0;
    std::int64_t page_number = 0;
    py::object grid = py::none();
    py::object binary = py::none();
    py::object boxs;  // text boxes in page coordinates not yet placed into cells
    // The rules drawn on the page under `grid`, as the cells of the window each covers. The
    // window also takes the separators and borders the analysis draws, which part no text
    // (layout). Where the analysis did not say which they are (a window set from outside), the
    // first layout takes the rules the window holds then.
    std::optional<std::vector<CellBox>> drawn_rules;
    // Whether the image layout found it among a page image's rules: its rules are a scan's
    // (RuleMarks::scanned), and its text boxes OCR lines, the places of whose characters are
    // estimates (placed on the line's ink, or the line's width shared evenly among them).
    bool scanned = false;
    // Whether the rows are cells of the grid with rectangles relative to the table's top-left
    // corner (after a grid layout, or read from a record), rather than text lines in page
    // coordinates (after the element base's layout, or as built). Only such cells must be
    // moved onto the page when another table absorbs this one.
    bool rows_are_cells = false;
    // Whether the page analysis handed this table raw text blocks of its own, rather than its
    // layout reading the text under its rectangle (text that other elements of the page hold).
    // A line-like table keeps such text when it is replaced on the page.
    bool text_handed = false;

    // Table(page, lines, *args): the element, with `rows` the number of lines and `cols` the
    // number of cells of the first line.
    Table(py::handle page, py::handle lines, const py::tuple& coords);

    bool is_table() const override { return true; }

    // Draws the closed 3-pixel border into `grid`; nothing without a grid.
    void add_edges();
    // Crops the rectangle and `grid` to the window's rule pixels, then draws the border.
    void clip_edges();
    // How the window's rules were made.
    RuleMarks rule_marks() const { return scanned ? RuleMarks::scanned : RuleMarks::drawn; }
    // Whether the window yields any cell (false without a grid); reads the window only.
    bool yields_cells() const;
    // Draws the separators the text gaps imply into `grid`.
    void deal_sub_binary();

    // What becomes of a text box whose centre lies in no cell: it stays in `boxs`, or it goes
    // to the nearest cell (for boxes taken from page elements, whose text must not vanish).
    enum class Orphans { stay, nearest };
    // What `layout` called from Python does with them: `nearest` only while load_from_metas
    // runs the layout, which it reaches by name so that subclasses can override it.
    Orphans layout_orphans = Orphans::stay;
    // Lays the text boxes (or the raw text) into the cells of the window; `self` is this
    // table's Python object, through which overridable operations are reached.
    void layout(py::handle self, Orphans orphans);

    int visit_refs(visitproc visit, void* arg) const override;
    void clear_refs() override;
};

// Sends the orphans of the table's layouts to the nearest cell while it lives: for text the
// page handed the table, which no other element holds.
class NearestOrphans {
public:
    explicit NearestOrphans(Table& t) : t_(t) { t_.layout_orphans = Table::Orphans::nearest; }
    ~NearestOrphans() { t_.layout_orphans = Table::Orphans::stay; }
    NearestOrphans(const NearestOrphans&) = delete;
    NearestOrphans& operator=(const NearestOrphans&) = delete;

private:
    Table& t_;
};

// The cells of a grid as rows of new Boxes in window coordinates, with their spans and an
// empty chars list each.
py::list cell_boxes(const CellGrid& grid);

// The table record: the base keys without "str", then "rows" (each row's text-line record).
py::dict table_record(py::handle self);
// A table of class `cls` from its record (read through Dict), with no page.
py::object load_table(py::handle cls, py::handle j);
// Text as HTML text: only the three characters that would open or close markup change. Kept
// as Python text throughout, so any text a PDF yields (lone surrogates included) passes.
py::object html_escaped(py::handle text);
// The table as an HTML fragment; covered cells are left out, merged ones carry their spans.
py::str table_html(py::handle self);
// Table.load_from_metas: a table (or paragraph) from the elements of a table block, with the
// positions of the elements it absorbed, highest first.
py::tuple load_from_metas(py::handle cls, py::handle page, py::handle meta_list,
                          py::handle binary, py::handle x, py::handle y, py::handle r,
                          py::handle b);

// A ruling line: a table with no rows, whatever rows it is given.
class Line : public Table {
public:
    Line(py::handle page_in, const py::tuple& coords) : Table(page_in, py::list(), coords) {}
};

// What stands on `page` in place of a line-like table (`is_line`): a ruling line with the
// table's rectangle, or, when the table holds text of its own, a paragraph of that text with
// that rectangle, so that no text vanishes with the table. Text it only read from under its
// rectangle belongs to the elements that hold it.
//
// The roads differ in what the table's own text is, because their boxes differ: on the PDF
// road they include the empty cells of the tables it absorbed (and the page may have handed
// it raw blocks), on the image road they are the OCR lines poured into it.
enum class OwnText {
    handed,  // PDF road: the raw blocks' lines (text_handed) and the boxes holding characters
    poured,  // image road: every box in `boxs`
};
py::object line_like_replacement(py::handle page, const Table& t, OwnText own);

}  // namespace tessarik
