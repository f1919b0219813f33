// Page.get_base_metas: the first stage of the PDF road. Embedded images and large drawings
// become pictures, thin drawings rules of the page's ruling raster, whose runs give the ruled
// table candidates; every raw text block goes to the first candidate (within a margin of its
// rules) or picture that contains it, else becomes a paragraph; every element lays itself out
// and the list is sorted.
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "bridges/pymupdf.hpp"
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

// The ruling raster's shape: the rows and columns of the integer rectangle of the unrotated
// page, the coordinates text and drawings are given in. Checked before anything is allocated.
std::pair<std::int64_t, std::int64_t> page_raster_shape(const Page& page) {
    py::object irect = pymupdf::unrotated_rect(page.own).attr("irect");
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

// A box that a picture can stand on: finite, not empty or inverted, not the library's
// infinite box.
bool drawn_box(double x0, double y0, double x1, double y1) {
    for (double v : {x0, y0, x1, y1})
        if (!std::isfinite(v) || std::fabs(v) >= kInfiniteEdge) return false;
    return x0 < x1 && y0 < y1;
}

// The pictures of the page, image pictures first, then drawn ones.
class Pictures {
public:
    explicit Pictures(py::handle page) : page_(page) {}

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
        const auto places = pymupdf::image_rects_by_xref(own, xrefs);
        for (std::size_t i = 0; i < xrefs.size(); ++i) {
            if (places[i].undecodable)
                warn_undecodable_image(page_, xrefs[i], *places[i].undecodable,
                                       "its pictures will show the page rendered at their place");
            for (const auto& [x0, y0, x1, y1] : places[i].rects) {
                if (!drawn_box(x0, y0, x1, y1)) continue;
                auto g = std::make_unique<Graph>(page_, py::list(), coords(x0, y0, x1, y1));
                g->img_id = xrefs[i];
                add(py::cast(std::move(g)));
            }
        }
    }

    // A drawn picture joins the first earlier picture it overlaps enough, which grows;
    // otherwise it is a picture of its own.
    void add_drawing(const PictureBox& drawn) {
        for (const py::object& obj : list_) {
            Graph& g = obj.cast<Graph&>();
            const PictureBox earlier{g.x.value(), g.y.value(), g.r.value(), g.b.value()};
            if (!merges_into(earlier, drawn)) continue;
            g.include_point(Num::real(drawn.x), Num::real(drawn.y));
            g.include_point(Num::real(drawn.r), Num::real(drawn.b));
            return;
        }
        add(py::cast(std::make_unique<Graph>(page_, py::list(),
                                             coords(drawn.x, drawn.y, drawn.r, drawn.b))));
    }

    const std::vector<py::object>& list() const { return list_; }

private:
    void add(py::object g) { list_.push_back(std::move(g)); }

    py::handle page_;
    std::vector<py::object> list_;
};

py::object item_or_none(py::handle mapping, const char* key) {
    if (PyDict_Check(mapping.ptr())) {
        PyObject* v = PyDict_GetItemString(mapping.ptr(), key);
        return v ? py::reinterpret_borrow<py::object>(v) : py::none();
    }
    return mapping.attr("get")(key);
}

// The first component of a drawing's fill colour, 0 without a fill.
double fill_of(py::handle drawing) {
    py::object fill = item_or_none(drawing, "fill");
    if (fill.is_none() || !is_true(fill)) return 0;
    return as_double(fill[py::int_(0)]);
}

// Sorts the drawings of the page: pictures into `pictures`, rules painted into the raster (and
// returned, clamped to it).
std::vector<CellBox> sort_drawings(py::handle draws, Pictures& pictures,
                                   const RasterView<std::int64_t>& raster) {
    std::vector<CellBox> painted;
    for (py::handle d : draws) {
        py::object rect = item_or_none(d, "rect");
        const CellBox r = drawing_cells(as_double(rect[py::int_(0)]), as_double(rect[py::int_(1)]),
                                        as_double(rect[py::int_(2)]), as_double(rect[py::int_(3)]));
        switch (classify_drawing(cells_width(r), cells_height(r), fill_of(d))) {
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
        t->clip_edges();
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

// Every raw block goes to the first candidate that contains it (within the rule margin), else
// to the first picture that contains it, else to a new paragraph of its own.
std::vector<py::object> place_blocks(py::handle page, py::handle blocks,
                                     const std::vector<py::object>& candidates,
                                     const std::vector<py::object>& pictures) {
    std::vector<py::object> paragraphs;
    for (py::handle block : blocks) {
        py::object bbox = block[py::str("bbox")];
        py::object lines = block[py::str("lines")];
        const double x0 = as_double(bbox[py::int_(0)]), y0 = as_double(bbox[py::int_(1)]);
        const double x1 = as_double(bbox[py::int_(2)]), y1 = as_double(bbox[py::int_(3)]);
        auto holder = [&](const std::vector<py::object>& elements,
                          double margin) -> BaseElement* {
            for (const py::object& obj : elements) {
                BaseElement& e = obj.cast<BaseElement&>();
                if (contains(e, margin, x0, y0, x1, y1)) return &e;
            }
            return nullptr;
        };
        if (BaseElement* t = holder(candidates, kRuleMargin)) {
            receive(*t, lines);
            static_cast<Table*>(t)->text_handed = true;
            continue;
        }
        if (BaseElement* g = holder(pictures, 0.0)) {
            receive(*g, lines);
            continue;
        }
        auto p = std::make_unique<Paragraph>(page, py::list(), coords(x0, y0, x1, y1));
        receive(*p, lines);
        paragraphs.push_back(py::cast(std::move(p)));
    }
    return paragraphs;
}

}  // namespace

py::list get_base_metas(py::handle page_obj) {
    Page& page = page_obj.cast<Page&>();
    const auto [rows, cols] = page_raster_shape(page);
    py::object own = page.own;
    py::object raw = pymupdf::page_raw_dict(own);
    py::object blocks = raw[py::str("blocks")];
    if (!is_true(blocks)) {
        // No text layer: the page is read from its image instead.
        page.is_ocr = py::bool_(true);
        return py::list();
    }
    py::object images = pymupdf::image_list(own);
    py::object draws = pymupdf::drawings(own);

    py::array_t<std::int64_t> raster = zero_raster(rows, cols);
    Pictures pictures(page_obj);
    pictures.add_images(own, images);
    const std::vector<CellBox> painted =
        sort_drawings(draws, pictures, RasterView<std::int64_t>(raster.mutable_data(), rows, cols));
    const std::vector<py::object> candidates = ruled_candidates(page_obj, raster, painted);
    const std::vector<py::object> paragraphs =
        place_blocks(page_obj, blocks, candidates, pictures.list());

    py::list elements;
    for (const auto* group : {&candidates, &pictures.list(), &paragraphs})
        for (const py::object& e : *group) {
            e.attr("layout")();
            // Pictures and candidates stay without text; a paragraph of blank text goes.
            if (py::isinstance<Paragraph>(e) && !is_true(e.cast<BaseElement&>().chars())) continue;
            elements.append(e);
        }
    sort_top_down(elements);
    page.grid = raster;
    return elements;
}

}  // namespace tessarik
