// The elements of a rotated page turned back. The PDF road analyses a rotated page as it is
// displayed (get_base_metas reads the raw text, drawings and images turned), so that columns,
// rows and reading order are the ones a reader sees; the elements it gives are then turned
// back into the unrotated frame of the page's raw text, the one in which elements are
// given everywhere else (records, pictures' renders, the raw text under an element's
// rectangle). The rasters stay as the analysis painted them.
#include <cmath>
#include <optional>
#include <unordered_set>

#include "bridges/pymupdf/text.hpp"
#include "core/quarter_turn.hpp"
#include "page/analysis.hpp"
#include "tables/table.hpp"

namespace tessarik {

namespace {

// A shift as a box edge: whole shifts keep whole edges whole.
Num edge_shift(double v) {
    constexpr double kExactInt = 9007199254740992.0;  // 2^53
    if (std::floor(v) == v && std::fabs(v) < kExactInt)
        return Num::integer(static_cast<std::int64_t>(v));
    return Num::real(v);
}

class TurnBack {
public:
    explicit TurnBack(const QuarterTurn& shown)
        : back_(shown.inverse()), shift_x_(edge_shift(back_.e)), shift_y_(edge_shift(back_.f)) {}

    void element(py::handle e) {
        if (!py::isinstance<Box>(e)) return;  // a caller's own object is left as it is
        Box& box = e.cast<Box&>();
        const Rect shown = box.rect_edges();
        if (!turn(box)) return;
        const Table* table = py::isinstance<Table>(e) ? &e.cast<const Table&>() : nullptr;
        // The cells of a laid-out table are relative to its top-left corner, which moves.
        std::optional<Corners> cells;
        if (table && table->rows_are_cells) cells = Corners{shown, box.rect_edges()};
        for (py::handle l : element_lines(e)) line(l, cells);
        chars(e);
        if (table) table_boxes(*table);
        if (py::isinstance<BaseElement>(e))
            for (py::handle lines : e.cast<const BaseElement&>().blocks) raw_lines_.append(lines);
    }

    // The raw text lines the elements keep, turned once all elements are seen (a block cut
    // in two shares its characters between two elements).
    void finish() { pymupdf::turn_raw_lines(raw_lines_, back_); }

private:
    // A table's rectangle as analysed and as turned back: its cells are relative to them.
    struct Corners {
        Rect shown, placed;
    };

    void line(py::handle l, const std::optional<Corners>& cells) {
        if (!py::isinstance<Box>(l)) return;
        turn(l.cast<Box&>());
        chars(l);
        for (py::handle p : line_pieces(l)) piece(p, cells);
    }

    void piece(py::handle p, const std::optional<Corners>& cells) {
        if (!py::isinstance<Box>(p)) return;
        if (cells)
            turn_cell(p.cast<Box&>(), *cells);
        else
            turn(p.cast<Box&>());
        chars(p);
    }

    // The text boxes a table holds before they are placed into cells: page coordinates.
    void table_boxes(const Table& table) {
        for (py::handle b : table.boxs) piece(b, std::nullopt);
    }

    // Turns the box unless it was turned already (characters, lines and pieces are shared).
    bool turn(Box& b) {
        if (!done_.insert(&b).second) return false;
        const auto [x, y, r, bottom] = back_.edges<Num>({b.x, b.y, b.r, b.b}, shift_x_, shift_y_);
        b.x = x, b.y = y, b.r = r, b.b = bottom;
        return true;
    }

    // A cell relative to its table's corner: turned as the page rectangle it stands for, then
    // made relative to the table's turned corner.
    void turn_cell(Box& cell, const Corners& table) {
        if (!done_.insert(&cell).second) return;
        const Rect& shown = table.shown;
        const auto [x, y, r, b] = back_.edges<Num>(
            {cell.x + shown.x, cell.y + shown.y, cell.r + shown.x, cell.b + shown.y}, shift_x_,
            shift_y_);
        const Rect& placed = table.placed;
        cell.x = x - placed.x, cell.y = y - placed.y;
        cell.r = r - placed.x, cell.b = b - placed.y;
    }

    void chars(py::handle holder) {
        const py::handle list = holder.cast<const Box&>().chars_if_made();
        if (!list || list.is_none()) return;
        for (py::handle ch : list)
            if (py::isinstance<Box>(ch)) turn(ch.cast<Box&>());
    }

    QuarterTurn back_;
    Num shift_x_, shift_y_;
    std::unordered_set<const Box*> done_;
    py::list raw_lines_;
};

}  // namespace

void turn_back(const QuarterTurn& shown, py::handle elements) {
    if (shown.identity()) return;
    TurnBack back(shown);
    for (py::handle e : elements) back.element(e);
    back.finish();
}

}  // namespace tessarik
