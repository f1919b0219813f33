#include "export/docx.hpp"

#include <algorithm>

#include "bridges/docx.hpp"
#include "bridges/pymupdf/pixmaps.hpp"
#include "elements/elements.hpp"
#include "export/column_widths.hpp"
#include "page/page.hpp"
#include "tables/table.hpp"

namespace tessarik {

namespace {

// python-docx heading styles go from level 0 (the title style) to 9; deeper numbered titles
// are written at the deepest level.
constexpr long deepest_heading = 9;

py::object white() { return docx::rgb_color(255, 255, 255); }
py::object black() { return docx::rgb_color(0, 0, 0); }

// An element colour 0xRRGGBB as the writer's colour; red above 255 (colours beyond 0xFFFFFF)
// is limited to 255. Shifts give Python's floor division and remainder for any sign.
py::object rgb(py::handle color) {
    const auto c = color.cast<std::int64_t>();
    return docx::rgb_color(static_cast<long>(std::min<std::int64_t>(c >> 16, 255)),
                           static_cast<long>((c >> 8) & 0xFF), static_cast<long>(c & 0xFF));
}

py::object first_char(py::handle holder) { return holder.attr("chars")[py::int_(0)]; }

bool blank(py::handle text) { return py::len(text.attr("strip")()) == 0; }

// The PDF road keeps its elements in the coordinates of the page's unrotated frame, while the
// file shows the page as its analysis read it: on a page read a quarter turned (as displayed)
// a box's shown width is its height and the other way round.
struct Frame {
    bool turned = false;

    explicit Frame(py::handle page) : turned(shown_quarter_turned(page)) {}
    py::object width(py::handle box) const { return box.attr(turned ? "height" : "width"); }
    py::object height(py::handle box) const { return box.attr(turned ? "width" : "height"); }
    // Where the box begins and ends across the file's page.
    CellExtent extent(py::handle box) const {
        const Rect e = Rect::of(box);
        return turned ? CellExtent{e.y.value(), e.b.value()}
                      : CellExtent{e.x.value(), e.r.value()};
    }
};

// An element without a page was rebuilt from its record, which keeps no character's box: each
// of its characters spans the whole element, and tells nothing of the text's size.
bool rebuilt(py::handle element) { return element.attr("page").is_none(); }

// The size of the text of `element` (or of a line of it) whose first character is `first`:
// that character's height as the file shows the page, or None, the style's size, for a
// rebuilt element.
py::object text_size(py::handle element, py::handle first, const Frame& frame) {
    return rebuilt(element) ? py::object(py::none()) : frame.height(first);
}

// A "Normal" paragraph of p's text in one plain run of `color` and `font_size` points (None:
// the style's size), with no side indents and a first-line indent of two characters.
void add_paragraph(py::handle document, py::handle p, py::handle color, py::handle font_size) {
    py::object paragraph = docx::add_paragraph(document, p.attr("text"));
    py::object run = docx::text_run(paragraph);
    docx::set_run_plain(run);
    if (!font_size.is_none()) docx::set_run_size(run, docx::pt(font_size));
    docx::set_run_color(run, color);
    py::object size = font_size.is_none()
                          ? py::object(py::float_(docx::style_size(document, "Normal")))
                          : py::reinterpret_borrow<py::object>(font_size);
    docx::set_left_aligned_indents(paragraph, docx::inches(0), docx::inches(0),
                                   docx::pt(size * py::int_(2)));
}

// A catalogue line by line, white; a line without characters has no size to take and is left
// out.
void add_catalogue(py::handle document, py::handle catalogue, const Frame& frame) {
    for (py::handle line : catalogue.attr("lines")) {
        if (!is_true(line.attr("chars"))) continue;
        add_paragraph(document, line, white(), text_size(catalogue, first_char(line), frame));
    }
}

// A heading of the title's level, its run bold in the colour of its first character (black
// for a title without characters).
void add_title(py::handle document, py::handle title) {
    py::object text = title.attr("text");  // fills an empty `chars` from the lines
    py::object level = title.attr("level");
    if (py_compare(level, py::int_(deepest_heading), Py_GT)) level = py::int_(deepest_heading);
    py::object run = docx::text_run(docx::add_heading(document, text, level));
    docx::set_run_bold(run);
    docx::set_run_color(run, is_true(title.attr("chars")) ? rgb(first_char(title).attr("color"))
                                                           : black());
}

// The grid's column widths from the cells' extents (column_widths), where they line up into
// columns; otherwise the grid stays the writer's, equal columns.
void set_grid(py::handle grid, py::handle lines, long cols, const Frame& frame) {
    std::vector<std::vector<CellExtent>> rows;
    for (py::handle line : lines) {
        auto& row = rows.emplace_back();
        for (py::handle cell : line.attr("boxs")) row.push_back(frame.extent(cell));
    }
    const std::vector<double> widths = column_widths(rows, static_cast<std::size_t>(cols));
    for (std::size_t j = 0; j < widths.size(); ++j)
        docx::set_column_width(grid, static_cast<long>(j), docx::pt(py::float_(widths[j])));
}

// A centred "Table Grid" table; row i, cell j of the element fills DOCX cell (i, j) with its
// text and width, and the grid takes the widths of the element's columns. Spans are not
// merged. The table is sized to hold every row and cell the element has, also when its counts
// say less (tables read back from records); a table with no cell at all writes nothing, as
// the writer would make a damaged file of it.
void add_table(py::handle document, py::handle table, const Frame& frame) {
    py::object lines = table.attr("lines");
    long rows = table.attr("rows").cast<long>();
    long cols = table.attr("cols").cast<long>();
    rows = std::max(rows, static_cast<long>(py::len(lines)));
    for (py::handle line : lines)
        cols = std::max(cols, static_cast<long>(py::len(line.attr("boxs"))));
    if (rows <= 0 || cols <= 0) return;
    py::object grid = docx::add_centered_table(document, rows, cols, "Table Grid");
    set_grid(grid, lines, cols, frame);
    long i = 0;
    for (py::handle line : lines) {
        py::object cells = docx::row_cells(grid, i++);
        long j = 0;
        for (py::handle cell : line.attr("boxs"))
            docx::set_cell(cells[py::int_(j++)], cell.attr("text"), docx::pt(frame.width(cell)));
    }
}

// The picture inline at the element's size in points (as its image stands), then its caption
// (the whole text, white) when the text is not blank. A picture without an image (its embedded
// image can be neither decoded nor rendered) or whose image holds no pixel (its rectangle lies
// off the page) has nothing to show and keeps only its caption.
void add_picture(py::handle document, py::handle graph, const Frame& frame) {
    py::object pix = graph.attr("get_pixmap")();
    if (!pix.is_none() && !pymupdf::pixmap_empty(pix)) {
        py::object width = graph.attr("width"), height = graph.attr("height");
        // Sized as its image stands: a render as the page is displayed, an embedded image as
        // the page was read.
        if (graph.cast<const Graph&>().renders_turned()) std::swap(width, height);
        docx::add_picture(document, pymupdf::pixmap_png(pix), docx::pt(width), docx::pt(height));
    }
    if (blank(graph.attr("text"))) return;
    add_paragraph(document, graph, white(), frame.height(first_char(graph)));
}

// A picture without a page (rebuilt from its record) has no PDF to take its image from: its
// text, when not blank, stands in its place as a plain paragraph, in the style's size and
// colour, as the record keeps none of its characters' (each spans the whole picture). Returns
// whether it wrote one.
bool add_picture_text(py::handle document, py::handle graph) {
    py::object text = graph.attr("text");
    if (blank(text)) return false;
    docx::set_run_plain(docx::text_run(docx::add_paragraph(document, text)));
    return true;
}

// The blocks of one element, by the first test that holds; an element with none gets one empty
// console line.
void add_element(py::handle document, py::handle m, const Frame& frame) {
    if (py::isinstance<Paragraph>(m)) {
        // Reading the text fills an empty `chars` from the lines: a paragraph of the OCR road
        // holds its characters only in its lines until then.
        py::getattr(m, "text");
        if (is_true(m.attr("chars"))) {
            py::object first = first_char(m);
            add_paragraph(document, m, rgb(first.attr("color")), text_size(m, first, frame));
            return;
        }
    } else if (py::isinstance<Catelog>(m)) {
        add_catalogue(document, m, frame);
        return;
    } else if (py::isinstance<Title>(m)) {
        add_title(document, m);
        return;
    } else if (py::isinstance<Line>(m)) {
        docx::add_rule(document);
        return;
    } else if (py::isinstance<Table>(m)) {
        add_table(document, m, frame);
        return;
    } else if (py::isinstance<Graph>(m)) {
        if (!rebuilt(m)) {
            add_picture(document, m, frame);
            return;
        }
        if (add_picture_text(document, m)) return;
    }
    py::print();
}

}  // namespace

void save_to_docx(py::handle self, py::handle name) {
    py::object document = docx::new_document();
    docx::set_style_font(document, "Normal", "宋体");
    docx::set_margins(document, docx::cm(2));
    for (py::handle page : self.attr("pages")) {
        const Frame frame(page);
        for (py::handle m : page.attr("meta_list")) add_element(document, m, frame);
        docx::add_page_break(document);
    }
    docx::save(document, path_text(name));
}

}  // namespace tessarik
