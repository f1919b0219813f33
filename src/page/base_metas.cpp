// Page.get_base_metas: the first stage of the PDF road. Embedded images and large drawings
// become pictures, thin drawings rules of the page's ruling raster, whose runs give the ruled
// table candidates; every raw text block goes to the first candidate (within a margin of its
// rules) or picture that contains it, else becomes a paragraph; every element lays itself out
// and the list is sorted.
//
// Every character of the raw text is handed to exactly one element: a block that sticks out of
// a candidate leaves the characters inside the candidate to it, and no element reads the raw
// text under its rectangle again, which would hold characters of other elements.
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "bridges/pymupdf/drawings.hpp"
#include "bridges/pymupdf/images.hpp"
#include "bridges/pymupdf/pymupdf.hpp"
#include "bridges/pymupdf/text.hpp"
#include "core/ndarray.hpp"
#include "page/analysis.hpp"
#include "page/drawings.hpp"
#include "page/page.hpp"
#include "page/rule_runs.hpp"
#include "tables/table.hpp"

namespace tessarik {

namespace {

// The PDF format's largest page, 14,400 units a side. A page may have any shape (a receipt
// roll, a web page saved as one long page), but one whose rasters (one 64-bit cell per unit)
// would outgrow the largest page's is damaged or hostile, and would not fit in memory.
constexpr std::int64_t kMaxPageSide = 14400;
constexpr std::int64_t kMaxPageCells = kMaxPageSide * kMaxPageSide;

// Beyond this the PDF library reports an image box as infinite: listed, never placed.
constexpr double kInfiniteEdge = 2147483520.0;

py::tuple coords(double x, double y, double r, double b) {
    return py::make_tuple(x, y, r, b);
}

// The ruling raster's shape: the rows and columns of the integer rectangle of the page's
// frame. Checked before anything is allocated.
std::pair<std::int64_t, std::int64_t> page_raster_shape(const Page& page, py::handle frame) {
    py::object irect = pymupdf::integer_rect(frame);
    const auto cols = irect.attr("x1").cast<std::int64_t>();
    const auto rows = irect.attr("y1").cast<std::int64_t>();
    const std::int64_t raster_rows = std::max<std::int64_t>(rows, 0);
    const std::int64_t raster_cols = std::max<std::int64_t>(cols, 0);
    // Divided rather than multiplied: the product of two sides could overflow.
    if (raster_cols > 0 && raster_rows > kMaxPageCells / raster_cols)
        throw py::value_error("page " + py::str(page.index).cast<std::string>() + " is " +
                              std::to_string(cols) + " x " + std::to_string(rows) +
                              " units, larger than the PDF maximum page area of " +
                              std::to_string(kMaxPageSide) + " x " +
                              std::to_string(kMaxPageSide) + " units");
    return {raster_rows, raster_cols};
}

PictureBox page_box(py::handle frame) {
    return {as_double(frame.attr("x0")), as_double(frame.attr("y0")),
            as_double(frame.attr("x1")), as_double(frame.attr("y1"))};
}

// A box that a picture can stand on: finite, not empty or inverted, not the library's
// infinite box.
bool drawn_box(double x0, double y0, double x1, double y1) {
    for (double v : {x0, y0, x1, y1})
        if (!std::isfinite(v) || std::fabs(v) >= kInfiniteEdge) return false;
    return x0 < x1 && y0 < y1;
}

// What becomes of an image the library cannot decode, drawn at `places` places of which
// `made` became pictures.
std::string undecodable_outcome(std::size_t made, std::size_t places) {
    if (made == 1) return "its picture will show the page rendered at its place";
    if (made > 1)
        return "its " + std::to_string(made) +
               " pictures will show the page rendered at their places";
    if (places == 0) return "no place on the page where it is drawn was found: it has no picture";
    return "it is drawn at no place a picture can stand on: it has no picture";
}

// The pictures of the page, image pictures first, then drawn ones.
class Pictures {
public:
    Pictures(py::handle page, const PictureBox& page_box, const QuarterTurn& turn)
        : page_(page), page_box_(page_box), turn_(turn) {}

    // One picture per place an embedded image is drawn, found by the image's cross-reference
    // number (never by its name, which two images may share). An image listed more than once
    // (once per name it is drawn under) is looked up once; a place where two images with equal
    // pixels are found (the library finds images by their pixels) is the first one's. An
    // image the library cannot decode keeps its pictures, and the page goes on (with a warning).
    void add_images(py::handle own, py::handle images) {
        std::set<std::int64_t> seen;
        std::vector<py::object> xrefs;
        for (py::handle item : images) {
            py::object xref = item[py::int_(0)];
            if (seen.insert(xref.cast<std::int64_t>()).second) xrefs.push_back(xref);
        }
        const auto places = pymupdf::image_rects_by_xref(own, xrefs, turn_);
        for (std::size_t i = 0; i < xrefs.size(); ++i) {
            std::size_t made = 0;
            for (const auto& [x0, y0, x1, y1] : places[i].rects) {
                if (!drawn_box(x0, y0, x1, y1)) continue;
                auto g = std::make_unique<Graph>(page_, py::list(), coords(x0, y0, x1, y1));
                g->img_id = xrefs[i];
                add(py::cast(std::move(g)));
                ++made;
            }
            if (places[i].undecodable)
                warn_undecodable_image(page_, xrefs[i], *places[i].undecodable,
                                       undecodable_outcome(made, places[i].rects.size()));
        }
    }

    // A drawn picture joins the first earlier picture it overlaps enough, which grows;
    // otherwise it is a picture of its own. Either way only its part on the page counts: its
    // padding stops at the page's edge, and one wholly off the page shows nothing.
    void add_drawing(const PictureBox& padded) {
        const PictureBox drawn = clip_to(padded, page_box_);
        for (const py::object& obj : list_) {
            Graph& g = obj.cast<Graph&>();
            const PictureBox earlier{g.x.value(), g.y.value(), g.r.value(), g.b.value()};
            if (!merges_into(earlier, padded)) continue;
            g.include_point(Num::real(drawn.x), Num::real(drawn.y));
            g.include_point(Num::real(drawn.r), Num::real(drawn.b));
            return;
        }
        if (!(drawn.x < drawn.r && drawn.y < drawn.b)) return;
        add(py::cast(std::make_unique<Graph>(page_, py::list(),
                                             coords(drawn.x, drawn.y, drawn.r, drawn.b))));
    }

    const std::vector<py::object>& list() const { return list_; }

private:
    void add(py::object g) {
        g.cast<Graph&>().blocks_handed = true;
        list_.push_back(std::move(g));
    }

    py::handle page_;
    PictureBox page_box_;
    QuarterTurn turn_;
    std::vector<py::object> list_;
};

// The first component of a drawing's fill colour, 0 without a fill.
double fill_of(py::handle drawing) {
    py::object fill = item_or_none(drawing, "fill");
    if (fill.is_none() || !is_true(fill)) return 0;
    return as_double(fill[py::int_(0)]);
}

// One item of a drawing's path: a line ("l"), a rectangle ("re"), a quadrilateral ("qu");
// anything else, or an item this road cannot read, stands as a curve, which has the drawing
// judged whole.
PathItem path_item(py::handle item) {
    PathItem read{PathItem::Kind::curve, {}};
    auto point = [](py::handle p) {
        return PathItem::Point{as_double(p[py::int_(0)]), as_double(p[py::int_(1)])};
    };
    try {
        const std::string kind = py::str(item[py::int_(0)]);
        if (kind == "l") {
            read = {PathItem::Kind::line, {point(item[py::int_(1)]), point(item[py::int_(2)])}};
        } else if (kind == "re") {
            py::object r = item[py::int_(1)];
            read = {PathItem::Kind::rect,
                    {{as_double(r[py::int_(0)]), as_double(r[py::int_(1)])},
                     {as_double(r[py::int_(2)]), as_double(r[py::int_(3)])}}};
        } else if (kind == "qu") {
            read.kind = PathItem::Kind::quad;
            for (py::handle p : item[py::int_(1)]) read.points.push_back(point(p));
        }
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_TypeError) && !e.matches(PyExc_IndexError) &&
            !e.matches(PyExc_ValueError) && !e.matches(PyExc_KeyError))
            throw;
        return {PathItem::Kind::curve, {}};
    }
    return read;
}

// The items of a drawing's path; nothing where the drawing lists none.
std::optional<std::vector<PathItem>> path_items(py::handle drawing) {
    py::object items = item_or_none(drawing, "items");
    if (items.is_none() || !PySequence_Check(items.ptr()) || PyUnicode_Check(items.ptr()))
        return std::nullopt;
    std::vector<PathItem> out;
    for (py::handle item : items) out.push_back(path_item(item));
    return out;
}

// Whether a drawing fills its path (with or without stroking it).
bool fills_path(py::handle drawing) {
    py::object type = item_or_none(drawing, "type");
    return !type.is_none() && py::str(type).cast<std::string>().find('f') != std::string::npos;
}

// The marks a drawing stands for, each bounded as the library would bound it drawn on its
// own: the straight pieces of its path where it has only such, else the drawing's rectangle.
std::vector<PictureBox> drawing_mark_bounds(py::handle drawing) {
    if (const auto items = path_items(drawing))
        if (auto marks = drawing_marks(*items, fills_path(drawing))) return std::move(*marks);
    py::object rect = item_or_none(drawing, "rect");
    return {{as_double(rect[py::int_(0)]), as_double(rect[py::int_(1)]),
             as_double(rect[py::int_(2)]), as_double(rect[py::int_(3)])}};
}

// Sorts the drawings of the page: pictures into `pictures`, rules painted into the raster (and
// returned, clamped to it).
std::vector<CellBox> sort_drawings(py::handle draws, Pictures& pictures,
                                   const RasterView<std::int64_t>& raster) {
    std::vector<CellBox> painted;
    for (py::handle d : draws) {
        const double fill = fill_of(d);
        for (const PictureBox& mark : drawing_mark_bounds(d)) {
            const CellBox r = drawing_cells(mark.x, mark.y, mark.r, mark.b);
            switch (classify_drawing(mark, r, fill)) {
                case DrawingKind::too_small:
                case DrawingKind::filled:
                    break;
                case DrawingKind::picture:
                    pictures.add_drawing(padded_picture(r));
                    break;
                case DrawingKind::rule: {
                    // Painted solid, an outlined box included; only the part on the page.
                    const CellBox on_page = clamp_cells(r, raster.rows(), raster.cols());
                    if (!on_page.empty()) painted.push_back(on_page);
                    break;
                }
            }
        }
    }
    prepare_to_paint(raster, painted);
    for (const CellBox& rule : painted) paint_cells(raster, rule);
    return painted;
}

// One ruled-table candidate per window of rule runs that holds a rule, cropped to its rules
// and framed; its grid stays a view onto the page raster.
std::vector<py::object> ruled_candidates(py::handle page, py::handle raster,
                                         const std::vector<CellBox>& painted) {
    std::vector<py::object> out;
    for (const CellBox& w : rule_windows(painted)) {
        auto t = std::make_unique<Table>(
            page, py::list(),
            coords(static_cast<double>(w.x0), static_cast<double>(w.y0),
                   static_cast<double>(w.x1), static_cast<double>(w.y1)));
        t->grid = raster[py::make_tuple(py::slice(w.y0, w.y1 + 1, 1),
                                        py::slice(w.x0, w.x1 + 1, 1))];
        t->drawn_rules = boxes_in_window(painted, w);
        t->clip_edges();
        t->blocks_handed = true;
        out.push_back(py::cast(std::move(t)));
    }
    return out;
}

// Glyph boxes of a table's outer row often end a fraction of a point past its rule (word
// processors place the text box, not the ink, against the rule): a block within this margin
// of a ruled-table candidate is still the candidate's. Pictures have no rule to overshoot and
// keep the exact test.
constexpr double kRuleMargin = 1.0;

// Containment of a block's box in an element grown by `margin` on every side, inclusive on
// every edge.
bool contains(const Box& e, double margin, double x0, double y0, double x1, double y1) {
    return e.x.value() - margin <= x0 && x0 <= x1 && x1 <= e.r.value() + margin &&
           e.y.value() - margin <= y0 && y0 <= y1 && y1 <= e.b.value() + margin;
}

void receive(BaseElement& e, py::handle lines) {
    if (PyList_Append(e.blocks.ptr(), lines.ptr()) != 0) throw py::error_already_set();
}

// A raw text block on its way to the element that receives it.
struct RawBlock {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    py::object lines;

    void fit(py::handle bbox) {
        x0 = as_double(bbox[py::int_(0)]), y0 = as_double(bbox[py::int_(1)]);
        x1 = as_double(bbox[py::int_(2)]), y1 = as_double(bbox[py::int_(3)]);
    }
    bool overlaps(const Box& e) const {
        return x0 < e.r.value() && e.x.value() < x1 && y0 < e.b.value() && e.y.value() < y1;
    }
};

py::object new_paragraph(py::handle page, const RawBlock& block) {
    auto p = std::make_unique<Paragraph>(page, py::list(),
                                         coords(block.x0, block.y0, block.x1, block.y1));
    p->blocks_handed = true;
    receive(*p, block.lines);
    return py::cast(std::move(p));
}

// The ruled-table candidates, and which of them take text: a candidate whose rules yield no
// cell (a solid bar, a box without inner rules that read as such) would hold its text in no
// cell, so its blocks go on as if it were not there. A line-like candidate takes the blocks
// inside it whole: it stands as a ruling line, or as a paragraph of that text.
struct Candidates {
    std::vector<py::object> tables;
    std::vector<bool> with_cells;

    explicit Candidates(std::vector<py::object> made) : tables(std::move(made)) {
        for (const py::object& t : tables) with_cells.push_back(t.cast<Table&>().yields_cells());
    }
    bool takes_blocks(std::size_t i) const {
        return with_cells[i] || tables[i].cast<Table&>().is_line();
    }
};

// A block that sticks out of ruled-table candidates leaves each candidate with cells the
// characters whose centre lies inside it (a row label printed left of a ruled row, a total
// running past the last rule): the table keeps what lies inside its rules, the rest of the
// block goes on. Line-like candidates take no share: a rule struck through or under a line of
// text is no table of it. False when nothing of the block is left.
bool hand_out_shares(RawBlock& block, const Candidates& candidates) {
    for (std::size_t i = 0; i < candidates.tables.size(); ++i) {
        Table& t = candidates.tables[i].cast<Table&>();
        if (!candidates.with_cells[i] || !block.overlaps(t)) continue;
        SplitLines split = split_block_lines(block.lines, t.x.value(), t.y.value(), t.r.value(),
                                             t.b.value());
        if (split.inside.empty()) continue;
        receive(t, split.inside);
        t.text_handed = true;
        block.lines = split.outside;
        py::object rest = lines_bbox(block.lines);
        if (rest.is_none()) return false;
        block.fit(rest);
    }
    return true;
}

// The first candidate taking blocks that contains the block within the rule margin.
Table* candidate_holding(const RawBlock& block, const Candidates& candidates) {
    for (std::size_t i = 0; i < candidates.tables.size(); ++i) {
        Table& t = candidates.tables[i].cast<Table&>();
        if (candidates.takes_blocks(i) &&
            contains(t, kRuleMargin, block.x0, block.y0, block.x1, block.y1))
            return &t;
    }
    return nullptr;
}

// The first picture that contains the block.
BaseElement* picture_holding(const RawBlock& block, const std::vector<py::object>& pictures) {
    for (const py::object& obj : pictures) {
        BaseElement& g = obj.cast<BaseElement&>();
        if (contains(g, 0.0, block.x0, block.y0, block.x1, block.y1)) return &g;
    }
    return nullptr;
}

// Every raw block goes to the first candidate taking blocks that contains it (within the rule
// margin); else, once the candidates with cells it sticks into have taken their shares, what is
// left goes to the first picture that contains it, else to a new paragraph of its own.
std::vector<py::object> place_blocks(py::handle page, py::handle blocks,
                                     const Candidates& candidates,
                                     const std::vector<py::object>& pictures) {
    std::vector<py::object> paragraphs;
    for (py::handle raw : blocks) {
        RawBlock block;
        block.fit(raw[py::str("bbox")]);
        block.lines = raw[py::str("lines")];
        if (Table* t = candidate_holding(block, candidates)) {
            receive(*t, block.lines);
            t->text_handed = true;
            continue;
        }
        if (!hand_out_shares(block, candidates)) continue;
        if (BaseElement* g = picture_holding(block, pictures)) {
            receive(*g, block.lines);
            continue;
        }
        paragraphs.push_back(new_paragraph(page, block));
    }
    return paragraphs;
}

// A ruled table whose layout found no cell after all gives the blocks it was handed back to
// the page, as paragraphs: no text is dropped with an empty table.
void give_back_text(py::handle page, Table& t, std::vector<py::object>& paragraphs) {
    if (t.is_line() || t.rows > 0 || !t.text_handed) return;
    for (py::handle lines : t.blocks) {
        py::object bbox = lines_bbox(lines);
        if (bbox.is_none()) continue;
        RawBlock block;
        block.fit(bbox);
        block.lines = py::reinterpret_borrow<py::object>(lines);
        paragraphs.push_back(new_paragraph(page, block));
    }
    t.blocks = py::list();
    t.text_handed = false;
}

// Lays out every element: candidates (whose handed text all goes into cells), then pictures,
// then paragraphs, in that order; paragraphs of blank text are left out.
py::list laid_out(py::handle page, const std::vector<py::object>& candidates,
                  const std::vector<py::object>& pictures, std::vector<py::object> paragraphs) {
    py::list elements;
    for (const py::object& c : candidates) {
        Table& t = c.cast<Table&>();
        {
            const NearestOrphans nearest(t);
            c.attr("layout")();
        }
        give_back_text(page, t, paragraphs);
        elements.append(c);
    }
    for (const py::object& g : pictures) {
        g.attr("layout")();
        elements.append(g);
    }
    for (const py::object& p : paragraphs) {
        p.attr("layout")();
        if (is_true(p.cast<BaseElement&>().chars())) elements.append(p);
    }
    return elements;
}

}  // namespace

py::list get_base_metas(py::handle page_obj) {
    Page& page = page_obj.cast<Page&>();
    py::object own = page.own;
    const QuarterTurn shown = pymupdf::page_turn(own);
    const py::object unrotated = pymupdf::page_frame(own);
    page_raster_shape(page, unrotated);  // too large a page fails before anything is read
    py::object raw = pymupdf::page_raw_dict(own);
    if (!is_true(raw[py::str("blocks")])) {
        // No text layer: the page is read from its image instead.
        page.is_ocr = py::bool_(true);
        page.analysed_turn = QuarterTurn{};
        return py::list();
    }
    // A rotated page whose text reads along the page as displayed is read so, that its
    // columns, rows and reading order are those a reader sees; parse turns the elements back
    // at its end. One whose text stands otherwise (upright in the unrotated frame, shown
    // sideways) is read in the unrotated frame, as its text runs there.
    const bool as_displayed =
        !shown.identity() && reads_along(pymupdf::written_lines(raw), shown);
    const QuarterTurn turn = as_displayed ? shown : QuarterTurn{};
    // Known before the tables are laid out: they ask where the page shows their characters.
    page.analysed_turn = turn;
    page.shown_text.reset();
    if (!turn.identity()) raw = pymupdf::turned_raw_dict(own, raw, turn);
    py::object blocks = raw[py::str("blocks")];
    const py::object frame = pymupdf::turned_rect(unrotated, turn);
    const auto [rows, cols] = page_raster_shape(page, frame);
    py::object images = pymupdf::image_list(own);
    py::object draws = pymupdf::drawings(own, turn);

    py::array_t<std::int64_t> raster = zero_raster(rows, cols);
    Pictures pictures(page_obj, page_box(frame), turn);
    pictures.add_images(own, images);
    const std::vector<CellBox> painted =
        sort_drawings(draws, pictures, RasterView<std::int64_t>(raster.mutable_data(), rows, cols));
    page.drawn_rules = painted;
    const Candidates candidates(ruled_candidates(page_obj, raster, painted));
    std::vector<py::object> paragraphs =
        place_blocks(page_obj, blocks, candidates, pictures.list());
    py::list elements =
        laid_out(page_obj, candidates.tables, pictures.list(), std::move(paragraphs));
    sort_top_down(elements);
    page.grid = raster;
    return elements;
}

}  // namespace tessarik
