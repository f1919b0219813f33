#include "export/html.hpp"

#include "bridges/pymupdf/pixmaps.hpp"
#include "elements/elements.hpp"
#include "core/markup_text.hpp"
#include "tables/table.hpp"

namespace tessarik {

namespace {

// The page skeleton, character for character: its leading blanks (and the one tab) are part
// of the format callers compare against. The pages replace the body marker.
constexpr const char* html_template =
    "\n"
    "              <!DOCTYPE html><head><meta charset=\"UTF-8\"><title></title><style>\n"
    "                  h1{text-align: center}\n"
    "                  p {text-indent:2em;}\n"
    "                  th {background-color: #5182BB;text-align: center;font-size: 14px;"
    "font-weight: bold;}\n"
    "                  table, td {color: #000;}\n"
    "                  tr, th {border:1px solid #5182BB;}\n"
    "                  tr:nth-child(even) {background-color: #f2f2f2;}\n"
    "                  tr:hover {background-color:#f5f5f5;}\n"
    "                  td{padding: 5px 20px;font-size: 12px;font-family:Verdana; text-align: left;"
    "border:1px solid #5182BB;}\n"
    "\t              td[colspan]{text-align: center;}\n"
    "                  table tbody {display: block;width: 1000px;overflow-x: scroll;"
    "border-collapse:collapse;}\n"
    "              </style></head><body></body></html>\n"
    "              ";
constexpr const char* body_marker = "<body></body>";
constexpr const char* page_separator = "\n<div style=\"border:2px solid #FF0000\"></div>\n";
constexpr const char* ruling_line = "<div style=\"border:1px solid #CCC\"></div>";

py::str joined(const char* separator, const py::list& parts) {
    return py::str(separator).attr("join")(parts);
}

// "<tag>" + text as HTML text + "</tag>": element texts come from the PDF, so they are escaped
// like table cells and cannot inject markup.
py::str enclosed(const py::str& tag, py::handle text) {
    py::list parts;
    parts.append(py::str("<") + tag + py::str(">"));
    parts.append(html_escaped(text));
    parts.append(py::str("</") + tag + py::str(">"));
    return joined("", parts);
}

// The picture as a data URL of its PNG, then its caption when the text is not blank. A picture
// with nothing to show keeps only its caption, as a paragraph of the page: one without a page
// (rebuilt from its record, with no PDF to take it from), one without an image (its embedded
// image can be neither decoded nor rendered) and one whose image holds no pixel (its rectangle
// lies off the page).
py::str picture(py::handle graph) {
    py::list parts;
    py::object pix = graph.attr("get_pixmap")();  // None without a page or an image
    if (!pix.is_none() && !pymupdf::pixmap_empty(pix)) {
        py::object png = pymupdf::pixmap_png(pix);
        parts.append(py::str("<img src=\"data:image/png;base64,"));
        parts.append(py::module_::import("base64").attr("b64encode")(png).attr("decode")("ascii"));
        parts.append(py::str("\"/>"));
    }
    py::object text = graph.attr("text");
    if (py::len(text.attr("strip")()) != 0) parts.append(enclosed(py::str("p"), text));
    return joined("", parts);
}

// The piece of one element, by its kind; the empty text for kinds the page has no markup for
// (headers, footers, catalogues).
py::str element_piece(py::handle m) {
    if (py::isinstance<Line>(m)) return py::str(ruling_line);
    if (py::isinstance<Table>(m)) return m.attr("html");
    if (py::isinstance<Title>(m)) {
        py::str tag = py::str("h") + py::str(py::object(m.attr("level")) + py::int_(1));
        return enclosed(tag, m.attr("text"));
    }
    if (py::isinstance<Paragraph>(m)) return enclosed(py::str("p"), m.attr("text"));
    if (py::isinstance<Graph>(m)) return picture(m);
    return py::str("");
}

py::str page_html(py::handle page, std::size_t number) {
    py::list pieces;
    pieces.append(py::str("<h1>第" + std::to_string(number) + "页</h1>"));
    for (py::handle m : page.attr("meta_list")) pieces.append(element_piece(m));
    return joined("\n", pieces);
}

}  // namespace

py::str document_html(py::handle self) {
    py::list pages;
    std::size_t number = 0;
    for (py::handle page : self.attr("pages")) pages.append(page_html(page, ++number));
    py::object body = markup_text(joined(page_separator, pages));
    return py::str(html_template).attr("replace")(body_marker, body, 1);
}

}  // namespace tessarik
