// The table record and the table's HTML fragment.
#include <string>

#include "core/dict.hpp"
#include "tables/table.hpp"

namespace tessarik {

namespace {

std::int64_t span_of(py::handle cell, const char* name) {
    return py::cast<std::int64_t>(cell.attr(name));
}

// Cell text as HTML text: only the three characters that would open or close markup change.
void append_escaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
}

void append_cell(std::string& out, py::handle cell) {
    const std::int64_t row_span = span_of(cell, "row_span"), col_span = span_of(cell, "col_span");
    if (row_span == 0 || col_span == 0) return;  // covered by a merged cell
    out += "<td";
    if (row_span > 1) out += " rowspan=" + std::to_string(row_span);
    if (col_span > 1) out += " colspan=" + std::to_string(col_span);
    out += ">";
    append_escaped(out, py::cast<std::string>(cell.attr("text")));
    out += "</td>\n";
}

}  // namespace

py::dict table_record(py::handle self) {
    py::dict rec = base_record(self);
    PyDict_DelItemString(rec.ptr(), "str");
    py::list rows;
    for (py::handle line : self.attr("lines")) rows.append(line.attr("json")());
    rec["rows"] = rows;
    return rec;
}

py::object load_table(py::handle cls, py::handle j) {
    py::object line_load = py::type::of<TextLine>().attr("load");
    py::object stored = j.attr("rows");
    if (stored.is_none()) throw py::type_error("the table record has no \"rows\"");
    py::list rows;
    for (py::handle entry : stored) rows.append(line_load(make_dict(entry)));
    return cls(py::none(), rows, j.attr("x"), j.attr("y"), j.attr("r"), j.attr("b"));
}

std::string table_html(py::handle self) {
    std::string out = "<table>\n<tbody>";
    for (py::handle line : self.attr("lines")) {
        out += "<tr>\n";
        for (py::handle cell : line.attr("boxs")) append_cell(out, cell);
        out += "\n</tr>";
    }
    out += "</tbody>\n</table>";
    return out;
}

}  // namespace tessarik
