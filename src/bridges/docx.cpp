#include "bridges/docx.hpp"

#include "core/markup_text.hpp"

namespace tessarik::docx {

using namespace py::literals;

namespace {

py::object shared(const char* name) { return py::module_::import("docx.shared").attr(name); }

py::object qn(const char* tag) { return py::module_::import("docx.oxml.ns").attr("qn")(tag); }

}  // namespace

py::object pt(py::handle points) { return shared("Pt")(points); }
py::object cm(double centimetres) { return shared("Cm")(centimetres); }
py::object inches(double value) { return shared("Inches")(value); }

py::object rgb_color(long red, long green, long blue) {
    return shared("RGBColor")(red, green, blue);
}

py::object new_document() { return py::module_::import("docx").attr("Document")(); }

void set_style_font(py::handle document, const char* style, const char* font_name) {
    py::object s = document.attr("styles")[py::str(style)];
    // Naming the font creates the style's run fonts element, which the East Asian font needs.
    s.attr("font").attr("name") = font_name;
    s.attr("element").attr("rPr").attr("rFonts").attr("set")(qn("w:eastAsia"), font_name);
}

void set_margins(py::handle document, py::handle margin) {
    py::object section = document.attr("sections")[py::int_(0)];
    for (const char* side : {"top_margin", "bottom_margin", "left_margin", "right_margin"})
        section.attr(side) = margin;
}

double style_size(py::handle document, const char* style) {
    for (py::object s = document.attr("styles")[py::str(style)]; !s.is_none();
         s = s.attr("base_style")) {
        py::object size = s.attr("font").attr("size");
        if (!size.is_none()) return size.attr("pt").cast<double>();
    }
    py::list defaults = document.attr("styles").attr("element").attr("xpath")(
        "w:docDefaults/w:rPrDefault/w:rPr/w:sz/@w:val");
    // In half points; a document that sets no size anywhere is shown at 10 points.
    return defaults.empty() ? 10.0 : py::float_(defaults[0]).cast<double>() / 2.0;
}

py::object add_paragraph(py::handle document, py::handle text) {
    py::object paragraph = document.attr("add_paragraph")();
    paragraph.attr("add_run")(markup_text(text));
    return paragraph;
}

py::object add_heading(py::handle document, py::handle text, py::handle level) {
    // An empty heading first, so that the run exists even for an empty text.
    py::object heading = document.attr("add_heading")("", level);
    heading.attr("add_run")(markup_text(text));
    return heading;
}

py::object text_run(py::handle paragraph) { return paragraph.attr("runs")[py::int_(0)]; }

void set_run_plain(py::handle run) {
    for (const char* emphasis : {"bold", "italic", "underline"}) run.attr(emphasis) = false;
}

void set_run_bold(py::handle run) { run.attr("bold") = true; }

void set_run_size(py::handle run, py::handle size) { run.attr("font").attr("size") = size; }

void set_run_color(py::handle run, py::handle color) {
    run.attr("font").attr("color").attr("rgb") = color;
}

void set_left_aligned_indents(py::handle paragraph, py::handle left, py::handle right,
                              py::handle first_line) {
    py::object format = paragraph.attr("paragraph_format");
    format.attr("left_indent") = left;
    format.attr("right_indent") = right;
    format.attr("first_line_indent") = first_line;
    format.attr("alignment") =
        py::module_::import("docx.enum.text").attr("WD_PARAGRAPH_ALIGNMENT").attr("LEFT");
}

void add_rule(py::handle document) {
    // The writer has no interface for paragraph borders: the border element is built here.
    py::object make = py::module_::import("docx.oxml").attr("OxmlElement");
    py::object borders = make("w:pBdr");
    py::object bottom = make("w:bottom");
    for (auto [name, value] : {std::pair{"w:val", "single"}, std::pair{"w:sz", "6"},
                               std::pair{"w:space", "1"}, std::pair{"w:color", "CCCCCC"}})
        bottom.attr("set")(qn(name), value);
    borders.attr("append")(bottom);
    py::object paragraph = document.attr("add_paragraph")();
    paragraph.attr("_p").attr("get_or_add_pPr")().attr("append")(borders);
}

py::object add_centered_table(py::handle document, long rows, long cols, const char* style) {
    py::object table =
        document.attr("add_table")("rows"_a = rows, "cols"_a = cols, "style"_a = style);
    table.attr("alignment") =
        py::module_::import("docx.enum.table").attr("WD_TABLE_ALIGNMENT").attr("CENTER");
    return table;
}

py::object row_cells(py::handle table, long index) {
    return table.attr("rows")[py::int_(index)].attr("cells");
}

void set_cell(py::handle cell, py::handle text, py::handle width) {
    cell.attr("text") = markup_text(text);
    cell.attr("width") = width;
}

void set_column_width(py::handle table, long index, py::handle width) {
    table.attr("columns")[py::int_(index)].attr("width") = width;
}

void add_picture(py::handle document, py::handle image_bytes, py::handle width,
                 py::handle height) {
    py::object stream = py::module_::import("io").attr("BytesIO")(image_bytes);
    document.attr("add_picture")(stream, "width"_a = width, "height"_a = height);
}

void add_page_break(py::handle document) { document.attr("add_page_break")(); }

void save(py::handle document, py::handle name) { document.attr("save")(name); }

}  // namespace tessarik::docx
