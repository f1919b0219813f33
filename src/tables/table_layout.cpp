// Table.layout (text boxes into the cells of the ruling window) and Table.load_from_metas
// (a borderless table from a block of page elements).
#include <pybind11/numpy.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/ndarray.hpp"
#include "core/raster_memory.hpp"
#include "elements/page_reading.hpp"
#include "tables/box_pieces.hpp"
#include "tables/cell_layout.hpp"
#include "tables/table.hpp"

namespace tessarik {

namespace {

bool blank(py::handle box) {
    if (const std::optional<bool> own = own_text_blank(box)) return *own;
    return py::len(box.attr("text").attr("strip")()) == 0;
}

// The boxes of the raw text spans inside the table, blank ones left out.
py::list raw_text_boxes(py::handle self) {
    const SpanReader load_span;
    static const py::handle key_spans = PyUnicode_InternFromString("spans");
    py::list out;
    for (py::handle block : self.attr("get_blocks")())
        for (py::handle raw : block)
            for (py::handle span : raw[key_spans]) {
                py::object box = load_span(span);
                if (!blank(box)) out.append(box);
            }
    return out;
}

// An edge of a box that is not a Box, read as layout needs it: a Python integer too large for
// 64 bits stands as a float, so that it is clamped like any other far edge.
Num layout_edge(py::handle box, const char* name) {
    py::object v = box.attr(name);
    if (PyLong_Check(v.ptr())) {
        int overflow = 0;
        PyLong_AsLongLongAndOverflow(v.ptr(), &overflow);
        if (overflow != 0) {
            const double d = PyLong_AsDouble(v.ptr());
            if (d == -1.0 && PyErr_Occurred()) {
                // Beyond every float as well: the farthest one on its side does as well.
                PyErr_Clear();
                return Num::real(overflow > 0 ? std::numeric_limits<double>::max()
                                               : std::numeric_limits<double>::lowest());
            }
            return Num::real(d);
        }
    }
    return Num::from_python(v);
}

// A box's rectangle moved into the table's coordinates.
Rect moved(const Table& t, py::handle box) {
    const Rect e = py::isinstance<Box>(box)
                       ? Rect::of(box)
                       : Rect{layout_edge(box, "x"), layout_edge(box, "y"), layout_edge(box, "r"),
                              layout_edge(box, "b")};
    return {e.x - t.x, e.y - t.y, e.r - t.x, e.b - t.y};
}

// The centre of a rectangle: where a box is placed into a cell, and an element tested to lie
// in a table.
std::pair<double, double> centre(const Rect& e) {
    return {e.centre_x().value(), e.centre_y().value()};
}

// A whole edge (rounded outwards) as a pixel. A finite float edge is clamped, so an edge too
// far out for a 64-bit integer still paints the part of its band inside the mask; infinities
// and NaN keep their conversion errors, as they name no pixel.
std::int64_t pixel_edge(const Num& whole) {
    if (whole.is_int() || !std::isfinite(whole.value())) return whole.to_int64();
    const auto far = static_cast<double>(kFarEdge);
    return static_cast<std::int64_t>(std::clamp(whole.value(), -far, far));
}

// A new signed 64-bit mask of the window's shape with every box's band painted.
py::object paint_mask(const Table& t, const py::list& boxes) {
    const auto shape = visit_raster(t.grid, Access::read, [](auto g) {
        return std::pair{g.rows(), g.cols()};
    });
    py::array_t<std::int64_t> mask = zero_raster(shape.first, shape.second);
    RasterView<std::int64_t> view(mask.mutable_data(), shape.first, shape.second);
    std::vector<RasterView<std::int64_t>> bands;
    for (py::handle box : boxes) {
        const Rect m = round_outward(moved(t, box));
        bands.push_back(text_band(view, PixelRect{pixel_edge(m.x), pixel_edge(m.y),
                                                  pixel_edge(m.r), pixel_edge(m.b)}));
    }
    prepare_fills(bands);  // the mask's memory taken in at once, not a page at a time
    for (const auto& band : bands) band.fill(1);
    return mask;
}

// The cell of a box moved into table coordinates (`m`): the one that holds its centre.
std::optional<CellIndex> cell_for(const CellGrid& cells, const Rect& m, Table::Orphans orphans) {
    const auto [cx, cy] = centre(m);
    if (auto held = cell_holding(cells, cx, cy)) return held;
    if (orphans == Table::Orphans::nearest) return nearest_cell(cells, cx, cy);
    return std::nullopt;
}

// A run of a box's characters placed into one cell, with the centre that placed it: the
// box's, or that of its share's text when the box falls apart.
struct Share {
    CellIndex cell;
    py::list chars;
    double cx = 0, cy = 0;
};

// The shares of the placed boxes, in the order of the box list, and the boxes no cell took.
struct Placement {
    std::vector<Share> shares;
    py::list remaining;
};

// Whether a box moved into table coordinates (`m`) lies within the cell, edges included.
bool within(const CellRect& c, const Rect& m) {
    auto v = [](std::int64_t edge) { return static_cast<double>(edge); };
    return v(c.x) <= m.x.value() && m.r.value() <= v(c.r) && v(c.y) <= m.y.value() &&
           m.b.value() <= v(c.b);
}

// A character's place on the line (moved into table coordinates), whether it is white space,
// and its first code point (0 for none).
CharSpan char_span(const Table& t, py::handle ch) {
    const Rect c = moved(t, ch);
    CharSpan out{c.x.value(), c.y.value(), c.r.value(), c.b.value()};
    const py::object s = char_str(ch);
    if (PyUnicode_Check(s.ptr())) {
        out.blank = blank_str(s.ptr());
        if (PyUnicode_GetLength(s.ptr()) > 0)
            out.code = static_cast<char32_t>(PyUnicode_ReadChar(s.ptr(), 0));
    }
    return out;
}

// The rules drawn on the page under a table's window, as a raster of the window's shape (1 on
// a rule), painted when first asked for: most layouts part no box. It keeps its own copy of
// the rules: reading the boxes runs a caller's code, which may set the table's window anew.
class DrawnRaster {
public:
    DrawnRaster(std::vector<CellBox> rules, std::ptrdiff_t rows, std::ptrdiff_t cols)
        : rules_(std::move(rules)), rows_(rows), cols_(cols) {}

    RasterView<const std::uint8_t> view() const {
        if (cells_.empty() && rows_ > 0 && cols_ > 0) {
            cells_.assign(static_cast<std::size_t>(rows_ * cols_), 0);
            const RasterView<std::uint8_t> out(cells_.data(), rows_, cols_);
            for (const CellBox& r : rules_) out.fill(r.y0, r.x0, r.y1 + 1, r.x1 + 1, 1);
        }
        return {cells_.data(), rows_, cols_};
    }

private:
    std::vector<CellBox> rules_;
    std::ptrdiff_t rows_, cols_;
    mutable std::vector<std::uint8_t> cells_;
};

// A box that reaches out of its cell, read to be parted: its characters, and their places in
// table coordinates.
struct BoxText {
    std::vector<py::object> chars;
    std::vector<CharSpan> spans;
};

BoxText box_text(const Table& t, py::handle box) {
    BoxText out;
    for (py::handle ch : box.attr("chars")) {
        out.chars.push_back(py::reinterpret_borrow<py::object>(ch));
        out.spans.push_back(char_span(t, ch));
    }
    return out;
}

// Glyph boxes flatter than this (some Type3 and broken-metric fonts) give a line no middle
// half for a rule to cross: such a line is measured by its cell.
constexpr double kFlatLine = 2;

// A box's line as the kernels read it, along x: a run set down the page is transposed, with
// the rules' raster.
struct RunLine {
    bool down = false;
    std::vector<CharSpan> spans;
    double across0 = 0, across1 = 0;  // the line's extent across the run
    double middle() const { return (across0 + across1) / 2; }
};

RunLine run_line(const BoxText& text, const Rect& m, const CellRect& own) {
    RunLine line{runs_down(text.spans), text.spans};
    if (line.down)
        for (CharSpan& s : line.spans) s = s.transposed();
    line.across0 = (line.down ? m.x : m.y).value();
    line.across1 = (line.down ? m.r : m.b).value();
    if (!(line.across1 - line.across0 >= kFlatLine)) {
        line.across0 = static_cast<double>(line.down ? own.x : own.y);
        line.across1 = static_cast<double>(line.down ? own.r : own.b);
        for (CharSpan& s : line.spans) s.y = line.across0, s.b = line.across1;
    }
    return line;
}

// Reads how the page shows the characters of a run where that decides where it parts
// (asking_chars): report writers clip each cell's text, or the glyph that overflows it, to the
// cell, the next cell's text beginning right after the rule. Only such runs ask their page,
// which reads its text operations and clips once.
ShownLine show_as_page_does(const Table& t, const BoxText& text, const Rect& m, RunLine& line,
                            const std::vector<double>& rules) {
    const std::vector<std::size_t> asking = asking_chars(line.spans, rules);
    if (asking.empty()) return {rules};
    const double tx = t.x.value(), ty = t.y.value();
    std::vector<CharAt> at;
    for (std::size_t i : asking) {
        const CharSpan& c = text.spans[i];  // table coordinates, as the page reads them
        at.push_back({c.code, c.centre_x() + tx, c.centre_y() + ty});
    }
    const ShownRun shown = text_operations(
        t.page, at, {m.x.value() + tx, m.y.value() + ty, m.r.value() + tx, m.b.value() + ty});
    // A clip in table coordinates: the stretch of the line it shows, and whether it spans the
    // line's middle across the run.
    auto along = [&](const std::array<double, 4>& clip) {
        const auto [x0, y0, x1, y1] = clip;
        return line.down ? ClipSpan{y0 - ty, y1 - ty} : ClipSpan{x0 - tx, x1 - tx};
    };
    auto spans_line = [&](const std::array<double, 4>& clip) {
        const auto [x0, y0, x1, y1] = clip;
        const double lo = line.down ? x0 - tx : y0 - ty, hi = line.down ? x1 - tx : y1 - ty;
        return lo <= line.middle() && line.middle() <= hi;
    };
    std::vector<ShownChar> known(line.spans.size());
    for (std::size_t p = 0; p < asking.size(); ++p) {
        const ShownBy& by = shown.chars[p];
        ShownChar& k = known[asking[p]];
        k.operation = by.operation;
        k.operation_chars = by.chars;
        if (by.clip) k.clip = along(*by.clip);
    }
    std::vector<ClipSpan> cutting;
    for (const auto& clip : shown.cutting_clips)
        if (spans_line(clip)) cutting.push_back(along(clip));
    return apply_shown(line.spans, known, cutting, rules);
}

// The shares of a parted box whose pieces go to the cells `at`: neighbouring pieces of one
// cell are one share. A cell's text loses the white space at its ends, which stood in the gap
// a rule crosses (white space alone is no text of a cell's); the white space between two
// shares of one cell stays.
std::vector<Share> shares_of(const BoxText& text, const RunLine& line,
                             const std::vector<BoxPiece>& pieces,
                             const std::vector<CellIndex>& at) {
    std::vector<std::pair<CellIndex, BoxPiece>> runs;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && at[i] == at[i - 1]) {
            runs.back().second.end = pieces[i].end;
            runs.back().second.r = pieces[i].r;
        } else {
            runs.emplace_back(at[i], pieces[i]);
        }
    }
    const double across = line.middle();
    const std::vector<CharSpan>& spans = text.spans;
    std::vector<Share> out;
    for (auto run = runs.begin(); run != runs.end(); ++run) {
        auto same_cell = [&](const auto& o) { return o.first == run->first; };
        std::size_t a = run->second.first, z = run->second.end;
        if (std::none_of(runs.begin(), run, same_cell))
            while (a < z && spans[a].blank) ++a;
        if (std::none_of(run + 1, runs.end(), same_cell))
            while (z > a && spans[z - 1].blank) --z;
        if (a == z) continue;
        const double along = run->second.centre_x();
        Share share{run->first, py::list(), line.down ? across : along,
                    line.down ? along : across};
        for (std::size_t k = a; k < z; ++k) share.chars.append(text.chars[k]);
        out.push_back(std::move(share));
    }
    return out;
}

// The shares of a box whose own cell is `home` but which reaches out of it, when it falls
// apart at the rules drawn across its line (box_pieces): each piece goes to the cell that holds
// its place on the line (cells_of_pieces). Nothing when the box stays whole.
std::vector<Share> parted(const Table& t, const CellGrid& cells, const BoxText& text,
                          const Rect& m, const DrawnRaster& drawn, CharPlaces places,
                          CellIndex home) {
    RunLine line = run_line(text, m, cells[home.row][home.col]);
    // Glyphs that know their places are read to their edges: a rule may run through the last
    // glyph of a cell's text, which its clip cuts there.
    const bool own = places == CharPlaces::own;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const CharSpan& s : line.spans)
        if (s.placed()) {
            lo = std::min(lo, own ? std::min(s.x, s.r) : s.centre_x());
            hi = std::max(hi, own ? std::max(s.x, s.r) : s.centre_x());
        }
    if (!(lo <= hi)) return {};
    const auto view = line.down ? drawn.view().transposed() : drawn.view();
    std::vector<double> rules = crossing_rules(view, lo, hi, line.across0, line.across1);
    if (rules.empty()) return {};
    bool cut = false;
    if (own) {
        ShownLine shown = show_as_page_does(t, text, m, line, rules);
        rules = std::move(shown.rules);
        cut = shown.cut;
    }
    const std::vector<BoxPiece> pieces = box_pieces(line.spans, rules, places);
    // A glyph cut to its clip may lie in another cell than its box, whole or not.
    if (pieces.size() < 2 && !cut) return {};
    const double across = line.middle();
    std::vector<std::pair<double, double>> centres;
    for (const BoxPiece& p : pieces)
        centres.push_back(line.down ? std::pair{across, p.centre_x()}
                                    : std::pair{p.centre_x(), across});
    const std::vector<CellIndex> at = cells_of_pieces(cells, home, centres);
    if (std::all_of(at.begin(), at.end(), [&](CellIndex c) { return c == home; })) return {};
    return shares_of(text, line, pieces, at);
}

// Every box goes to the cell that holds its centre. One that reaches out of that cell (a
// producer's one run for a whole row, runs of neighbouring cells the page's text joined into
// one line) falls apart where a rule drawn on the page crosses its line (parted).
Placement place_boxes(const Table& t, const CellGrid& cells, const py::list& boxes,
                      const DrawnRaster& drawn, Table::Orphans orphans) {
    const CharPlaces places = t.scanned ? CharPlaces::estimated : CharPlaces::own;
    Placement out;
    for (py::handle box : boxes) {
        const Rect m = moved(t, box);
        const auto home = cell_for(cells, m, orphans);
        if (!home) {
            out.remaining.append(box);
            continue;
        }
        if (!within(cells[home->row][home->col], m)) {
            std::vector<Share> shares =
                parted(t, cells, box_text(t, box), m, drawn, places, *home);
            if (!shares.empty()) {
                for (Share& s : shares) out.shares.push_back(std::move(s));
                continue;
            }
        }
        const auto [cx, cy] = centre(m);
        Share whole{*home, py::list(), cx, cy};
        for (py::handle ch : box.attr("chars")) whole.chars.append(ch);
        out.shares.push_back(std::move(whole));
    }
    return out;
}

// Which grid cells received characters.
std::vector<std::vector<bool>> filled_cells(const CellGrid& cells,
                                            const std::vector<Share>& shares) {
    std::vector<std::vector<bool>> filled(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) filled[i].assign(cells[i].size(), false);
    for (const Share& s : shares)
        if (!s.chars.empty()) filled[s.cell.row][s.cell.col] = true;
    return filled;
}

// A share whose cell was cut back (merged areas that crossed) and whose centre lies in a place
// the cell gave up goes to the kept cell that holds that place now.
void follow_cut_backs(std::vector<Share>& shares, const PrunedGrid& pruned) {
    auto kept_at = [](const std::vector<std::size_t>& kept, std::size_t i) {
        return static_cast<std::size_t>(std::find(kept.begin(), kept.end(), i) - kept.begin());
    };
    for (Share& s : shares) {
        const std::size_t p = kept_at(pruned.rows, s.cell.row);
        const std::size_t q = kept_at(pruned.cols, s.cell.col);
        if (p == pruned.rows.size() || q == pruned.cols.size()) continue;
        if (cell_holds(pruned.cells[p][q], s.cx, s.cy)) continue;
        if (const auto to = kept_cell_holding(pruned, s.cx, s.cy))
            s.cell = {pruned.rows[to->row], pruned.cols[to->col]};
    }
}

// The kept cells, once every share has gone to the cell that holds its place: text lying in a
// place a cut-back cell gave up moves first, so that its row or column is not dropped as one
// without text; then rows and columns without text are dropped and the cells cut back again.
PrunedGrid settle(const CellGrid& cells, std::vector<Share>& shares) {
    follow_cut_backs(shares, cut_back_cells(cells, filled_cells(cells, shares)));
    PrunedGrid pruned = prune_cells(cells, filled_cells(cells, shares));
    follow_cut_backs(shares, pruned);
    return pruned;
}

// The characters of each grid cell: its shares' characters, in the order of the box list.
std::vector<std::vector<py::list>> cell_chars(const CellGrid& cells,
                                              const std::vector<Share>& shares) {
    std::vector<std::vector<py::list>> chars(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) chars[i].resize(cells[i].size());
    for (const Share& s : shares)
        for (py::handle ch : s.chars) chars[s.cell.row][s.cell.col].append(ch);
    return chars;
}

// One text line per grid row over its new cells, spanning the table's width from the top to
// the bottom of its first cell.
std::vector<py::object> row_lines_of(const Table& t, const CellGrid& cells,
                                     const std::vector<std::vector<py::list>>& chars) {
    py::list grid_rows = cell_boxes(cells);
    std::vector<py::object> out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        py::list row = grid_rows[i];
        for (std::size_t j = 0; j < cells[i].size(); ++j)
            row[j].cast<Box&>().set_chars(chars[i][j]);
        const CellRect& first = cells[i].front();
        py::tuple rect = py::make_tuple(
            t.x.to_python(), (t.y + Num::real(static_cast<double>(first.y))).to_python(),
            t.r.to_python(), (t.y + Num::real(static_cast<double>(first.b))).to_python());
        out.push_back(py::cast(std::make_unique<TextLine>(row, rect)));
    }
    return out;
}

// A cell's box takes the rectangle and spans of `c`.
void set_cell(Box& box, const CellRect& c) {
    box.x = Num::real(static_cast<double>(c.x));
    box.y = Num::real(static_cast<double>(c.y));
    box.r = Num::real(static_cast<double>(c.r));
    box.b = Num::real(static_cast<double>(c.b));
    box.row_span = c.row_span;
    box.col_span = c.col_span;
}

// Drops the cells of the columns not kept from the row's own cell list and gives the kept
// ones their pruned spans and rectangles.
void prune_row(py::handle line, const PrunedGrid& pruned, std::size_t p) {
    py::list all = py::reinterpret_borrow<py::list>(line.attr("boxs"));
    py::list kept;
    for (std::size_t q = 0; q < pruned.cols.size(); ++q) {
        py::object cell = all[pruned.cols[q]];
        set_cell(cell.cast<Box&>(), pruned.cells[p][q]);
        kept.append(cell);
    }
    replace_contents(all, kept);
}

}  // namespace

py::list cell_boxes(const CellGrid& grid) {
    py::list rows;
    for (const auto& row : grid) {
        py::list cells;
        for (const CellRect& c : row) {
            auto box = std::make_unique<Box>(py::list(), Rect{});
            set_cell(*box, c);
            cells.append(py::cast(std::move(box)));
        }
        rows.append(cells);
    }
    return rows;
}

void Table::layout(py::handle self, Orphans orphans) {
    const bool given = is_true(boxs);
    // A private snapshot: reading a box's edges or chars can run a caller's code, which may
    // change `boxs` while we walk it.
    py::list box_list = given ? py::reinterpret_steal<py::list>(PySequence_List(boxs.ptr()))
                              : raw_text_boxes(self);
    if (!box_list) throw py::error_already_set();
    if (is_line() || grid.is_none() || (py::len(box_list) == 0 && binary.is_none())) {
        // Given boxes stay in `boxs`: no cell took them, and their text is held nowhere else.
        if (!given) boxs = py::list();
        rows_are_cells = false;
        base_layout(self);
        return;
    }
    lines = py::list();
    rows_are_cells = true;
    if (binary.is_none()) binary = paint_mask(*this, box_list);
    // The rules of a window set from outside are the ones it holds before any layout draws its
    // separators into it.
    const auto [height, width] = visit_raster(grid, Access::read, [&](auto g) {
        if (!drawn_rules) drawn_rules = marked_boxes(g);
        return std::pair{g.rows(), g.cols()};
    });
    const DrawnRaster drawn(*drawn_rules, height, width);
    deal_sub_binary();
    const CellGrid cells = visit_raster(grid, Access::write, [&](auto g) {
        return find_cells_from_grid(g, rule_marks());
    });
    rows = static_cast<std::int64_t>(cells.size());
    cols = cells.empty() ? 0 : static_cast<std::int64_t>(cells.front().size());

    Placement placed = place_boxes(*this, cells, box_list, drawn, orphans);
    if (given) {
        if (PyList_Check(boxs.ptr())) replace_contents(boxs, placed.remaining);
        else boxs = placed.remaining;
    }
    const PrunedGrid pruned = settle(cells, placed.shares);
    std::vector<py::object> row_lines =
        row_lines_of(*this, cells, cell_chars(cells, placed.shares));
    py::list kept;
    for (std::size_t p = 0; p < pruned.rows.size(); ++p) {
        prune_row(row_lines[pruned.rows[p]], pruned, p);
        kept.append(row_lines[pruned.rows[p]]);
    }
    lines = kept;
    cols = static_cast<std::int64_t>(pruned.cols.size());
}

namespace {

bool centre_inside(const Table& t, py::handle element) {
    const auto [cx, cy] = centre(Rect::of(element));
    return t.x.value() <= cx && cx <= t.r.value() && t.y.value() <= cy && cy <= t.b.value();
}

// The pieces of an element's lines, the very objects, except for a table whose rows are cells
// of its grid: their rectangles are relative to that table, so they are handed over as boxes
// moved onto the page, sharing the cells' characters (empty cells carry no text to hand over).
void append_pieces(py::list& out, py::handle element) {
    const bool relative = py::isinstance<Table>(element) && element.cast<Table&>().rows_are_cells;
    const Rect origin = relative ? Rect::of(element) : Rect{};
    for (py::handle line : element.attr("lines"))
        for (py::handle piece : line.attr("boxs")) {
            if (!relative) {
                out.append(piece);
                continue;
            }
            py::object chars = piece.attr("chars");
            if (!is_true(chars)) continue;
            const Rect c = Rect::of(piece);
            out.append(py::cast(std::make_unique<Box>(
                chars, Rect{c.x + origin.x, c.y + origin.y, c.r + origin.x, c.b + origin.y})));
        }
}

// The text pieces of the pictures of `elements` whose centre lies inside the table. Pictures
// stay on the page (they keep their image), but a table laid over one holds what the picture's
// text holds there, so the pieces are handed to the table and leave the picture once cells
// hold them: a character is held by one element.
struct PictureShare {
    py::object picture;
    std::vector<py::object> pieces;
};

std::vector<PictureShare> picture_shares(const py::list& elements, const Table& t) {
    std::vector<PictureShare> shares;
    for (py::handle element : elements) {
        if (!py::isinstance<Graph>(element)) continue;
        PictureShare share{py::reinterpret_borrow<py::object>(element), {}};
        for (py::handle line : element.attr("lines"))
            for (py::handle piece : line.attr("boxs"))
                if (centre_inside(t, piece))
                    share.pieces.push_back(py::reinterpret_borrow<py::object>(piece));
        if (!share.pieces.empty()) shares.push_back(std::move(share));
    }
    return shares;
}

// Takes the pieces out of the picture's lines; lines left without a piece go.
void take_from_picture(const PictureShare& share) {
    std::set<PyObject*> taken;
    for (const py::object& piece : share.pieces) taken.insert(piece.ptr());
    BaseElement& picture = share.picture.cast<BaseElement&>();
    py::list kept_lines;
    for (py::handle line : picture.lines) {
        py::list kept;
        for (py::handle piece : line.attr("boxs"))
            if (!taken.contains(piece.ptr())) kept.append(piece);
        if (kept.empty()) continue;
        replace_contents(line.attr("boxs"), kept);
        line.attr("fresh")();
        kept_lines.append(line);
    }
    picture.lines = kept_lines;
    picture.set_chars(chars_of(kept_lines));
}

std::size_t cell_count(const Table& t) {
    std::size_t n = 0;
    for (py::handle line : t.lines) n += py::len(line.attr("boxs"));
    return n;
}

// The page's drawn rules (PageReading) under a raster window `grid` whose top-left corner
// lies at (x, y) of the page, in the window's cells; nothing when the page keeps none or the
// corner is no cell of them.
std::optional<std::vector<CellBox>> page_rules_under(py::handle page, py::handle grid,
                                                     py::handle x, py::handle y) {
    auto whole = [](py::handle v) -> std::optional<std::int64_t> {
        // Any integer will do (numpy's too); a float names no cell.
        const py::object n = py::reinterpret_steal<py::object>(PyNumber_Index(v.ptr()));
        if (!n) {
            PyErr_Clear();
            return std::nullopt;
        }
        int overflow = 0;
        const long long cell = PyLong_AsLongLongAndOverflow(n.ptr(), &overflow);
        if (overflow != 0 || cell < 0 || cell > kFarEdge) return std::nullopt;
        return cell;
    };
    const PageReading* reading = analysed_reading(page);
    if (!reading || !reading->drawn_rules || !py::hasattr(grid, "shape")) return std::nullopt;
    py::tuple shape = grid.attr("shape");
    if (py::len(shape) != 2) return std::nullopt;
    const auto x0 = whole(x), y0 = whole(y), h = whole(shape[0]), w = whole(shape[1]);
    if (!x0 || !y0 || !h || !w) return std::nullopt;
    return boxes_in_window(*reading->drawn_rules, {*x0, *y0, *x0 + *w - 1, *y0 + *h - 1});
}

}  // namespace

py::tuple load_from_metas(py::handle cls, py::handle page, py::handle meta_list,
                          py::handle binary, py::handle x, py::handle y, py::handle r,
                          py::handle b) {
    require_list(meta_list, "meta_list");
    if (meta_list.is_none()) throw py::type_error("meta_list is None, expected a list");
    py::list elements = py::reinterpret_borrow<py::list>(meta_list);

    py::object obj = cls(page, py::list(), x, y, r, b);
    Table& t = obj.cast<Table&>();
    // Its text is what the elements hand it; the raw text under it is theirs.
    t.blocks_handed = true;
    t.grid = py::reinterpret_borrow<py::object>(binary);
    t.drawn_rules = page_rules_under(page, binary, x, y);
    // Reached by name, so that a subclass's own border drawing is the one used.
    obj.attr("add_edges")();
    obj.attr("clip_edges")();

    py::list positions, absorbed;
    for (auto k = static_cast<std::ptrdiff_t>(py::len(elements)) - 1; k >= 0; --k) {
        py::object element = elements[static_cast<std::size_t>(k)];
        if (py::isinstance<Graph>(element) || !centre_inside(t, element)) continue;
        positions.append(py::int_(k));
        absorbed.append(element);
    }
    py::list pieces;
    for (py::handle element : absorbed) append_pieces(pieces, element);
    // A line-like table lays out no cells: pictures keep their text.
    const std::vector<PictureShare> shares =
        t.is_line() ? std::vector<PictureShare>() : picture_shares(elements, t);
    for (const PictureShare& share : shares)
        for (const py::object& piece : share.pieces) pieces.append(piece);
    t.boxs = pieces;
    {
        // The absorbed elements leave the page, so no piece may be left out of the cells.
        const NearestOrphans nearest(t);
        obj.attr("layout")();
    }

    // The absorbed elements leave the page, so the text they held must stay in the result:
    // the table's rows when it has cells, else their own lines, in page order.
    py::list absorbed_lines;
    for (auto k = static_cast<std::ptrdiff_t>(py::len(absorbed)) - 1; k >= 0; --k)
        for (py::handle line : absorbed[static_cast<std::size_t>(k)].attr("lines"))
            absorbed_lines.append(line);
    const bool absorbed_text = py::len(chars_of(absorbed_lines)) > 0;
    const std::size_t cells = cell_count(t);
    // With a cell, every piece found one (the nearest, failing any other), whether the table
    // stands or a paragraph of its rows takes its place.
    if (cells > 0)
        for (const PictureShare& share : shares) take_from_picture(share);
    py::object result = obj;
    if (t.is_line() ? absorbed_text : cells <= 2) {
        py::object lines = (t.is_line() || cells == 0) && absorbed_text ? py::object(absorbed_lines)
                                                                      : t.lines;
        result = py::type::of<Paragraph>()(t.page, lines, t.x.to_python(), t.y.to_python(),
                                           t.r.to_python(), t.b.to_python());
    }
    return py::make_tuple(result, positions);
}

}  // namespace tessarik
