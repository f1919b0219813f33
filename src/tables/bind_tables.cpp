/*
 * Binds the table code to Python: a static-only class `utils` of operations on 0/1 masks and their
 * projection profiles, the `Table` element class and its subclass `Line`. Each operation converts
 * its gap arguments to doubles first, lets `visit_profile` or `visit_raster` call a generic lambda
 * with the array in its own element type, and turns the C++ result into Python lists of ints or
 * int64 arrays. `init_utils`, `init_table` and `init_line` each register one class on a module.
 * `Line` is bound with `Table` as its base, so pybind11 needs `init_table` to have run before
 * `init_line`.
 */
#include <memory>
#include <string>
#include <vector>

#include "core/ndarray.hpp"
#include "core/python_protocols.hpp"
#include "module/init.hpp"
#include "tables/cell_grid.hpp"
#include "bridges/pandas.hpp"
#include "tables/profiles.hpp"
#include "tables/table.hpp"

namespace tessarik {

namespace {

// The holder of the static operations on masks and page images.
struct Utils {};

// Accepts a float, an int or anything with `__float__`. `PyFloat_AsDouble` signals failure by
// returning -1.0 with a Python error set, so an argument that really is -1 is told apart by
// `PyErr_Occurred`. The pending error, such as a TypeError for a string, is rethrown as it stands.
double number(py::handle v) {
    const double d = PyFloat_AsDouble(v.ptr());
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return d;
}

// Each value becomes a Python int, so callers get a plain list rather than a NumPy array.
py::list int_list(const std::vector<std::int64_t>& values) {
    py::list out;
    for (std::int64_t v : values) out.append(py::int_(v));
    return out;
}

// One int64 array per section, sized to its length and filled by copying; an empty section gives
// an empty array, not a missing entry.
py::list section_arrays(const Sections& sections) {
    py::list out;
    for (const Section& s : sections) {
        py::array_t<std::int64_t> a(static_cast<py::ssize_t>(s.size()));
        std::copy(s.begin(), s.end(), a.mutable_data());
        out.append(std::move(a));
    }
    return out;
}

// Defines a static operation `name`(shadow, gap, shadow_gap=10) giving what `cut` makes of
// the profile; `doc` is its docstring.
template <class Cut>
void def_profile_cut(py::class_<Utils>& cls, const char* name, Cut cut, const char* doc) {
    cls.def_static(
        name,
        [cut](py::handle shadow, py::handle gap, py::handle shadow_gap) {
            // Both gaps are converted before the profile is visited, so a bad gap fails before any
            // work. The integer default 10 passes through `number` as 10.0.
            const double g = number(gap), sg = number(shadow_gap);
            // The lambda is generic: `visit_profile` instantiates it once per element type it
            // supports, so `cut` must compile for each of those span types.
            return visit_profile(shadow, [&](auto span) { return cut(span, g, sg); });
        },
        py::arg("shadow"), py::arg("gap"), py::arg("shadow_gap") = 10, doc);
}

// Defines a static operation `name`(binary, <gap_name>=3) giving the positions `cut` finds in
// the mask along one axis; `doc` is its docstring.
template <class Cut>
void def_mask_cut(py::class_<Utils>& cls, const char* name, const char* gap_name, Cut cut,
                  const char* doc) {
    cls.def_static(
        name,
        [cut](py::handle binary, py::handle gap) {
            // The mask is visited with read access only, so these operations leave `binary`
            // unchanged.
            const double g = number(gap);
            return int_list(
                visit_raster(binary, Access::read, [&](auto m) { return cut(m, g); }));
        },
        py::arg("binary"), py::arg(gap_name) = 3, doc);
}

void def_profile_operations(py::class_<Utils>& cls) {
    def_profile_cut(
        cls, "get_sections",
        [](auto span, double g, double sg) { return section_arrays(get_sections(span, g, sg)); },
        "The runs of the 1-D profile `shadow` above min(shadow_gap, max(2, peak / 10)), as\n"
        "index arrays; kept positions more than `gap` apart start a new run.");
    def_profile_cut(
        cls, "get_middles",
        [](auto span, double g, double sg) { return int_list(get_middles(span, g, sg)); },
        "The integer midpoints of the gaps between consecutive runs of get_sections.");
    def_mask_cut(cls, "find_x_middles", "col_gap",
                 [](auto m, double g) { return find_x_middles(m, g); },
                 "The column positions in the gaps between the runs of filled columns of the "
                 "0/1 mask\n`binary`.");
    def_mask_cut(cls, "find_y_bottoms", "row_gap",
                 [](auto m, double g) { return find_y_bottoms(m, g); },
                 "The first row of every run of filled rows of the 0/1 mask `binary`, the first "
                 "run\nleft out.");
    def_mask_cut(cls, "find_y_middles", "row_gap",
                 [](auto m, double g) { return find_y_middles(m, g); },
                 "The row positions in the gaps between the runs of filled rows of the 0/1 "
                 "mask `binary`.");
    cls.def_static(
        "find_middles",
        [](py::handle binary, py::handle col_gap, py::handle row_gap) {
            // The arguments come in as col_gap then row_gap, but the tuple below puts the rows
            // first, matching the return order in the docstring.
            const double cg = number(col_gap), rg = number(row_gap);
            // A single pass of `find_middles` yields both axes, so the raster is visited once
            // rather than once per axis.
            const Middles m = visit_raster(binary, Access::read,
                                           [&](auto v) { return find_middles(v, cg, rg); });
            return py::make_tuple(int_list(m.rows), int_list(m.cols));
        },
        py::arg("binary"), py::arg("col_gap") = 3, py::arg("row_gap") = 3,
        "(find_y_middles(binary, row_gap), find_x_middles(binary, col_gap)): rows first.");
}

// Every cell of every row, row after row, covered cells included.
py::list table_cells(const Table& self) {
    py::list out;
    // Rows and cells are reached through Python attributes (`lines`, then each line's `boxs`), so
    // any row object with a `boxs` iterable works, and the cells themselves are returned, not
    // copies.
    for (py::handle line : self.lines)
        for (py::handle cell : line.attr("boxs")) out.append(cell);
    return out;
}

py::object matrix(const Table& self) {
    py::list data;
    for (py::handle line : self.lines) {
        py::list texts;
        // One list of texts per row. A row with fewer cells gives a shorter inner list, and the
        // frame's shape then depends on how `pandas::data_frame` handles ragged rows.
        for (py::handle cell : line.attr("boxs")) texts.append(cell.attr("text"));
        data.append(texts);
    }
    return pandas::data_frame(data);
}

}  // namespace

void init_utils(py::module_& m) {
    py::class_<Utils> cls(m, "utils",
                          "Static operations on 0/1 masks and their projection profiles, and on "
                          "page images.");
    // The holder keeps no state; constructing it only allows calling the operations through an
    // instance as well as through the class.
    cls.def(py::init<>(), "Makes an empty holder: every operation is static.");
    def_profile_operations(cls);
}

void init_table(py::module_& m) {
    auto cls = bind_element<Table>(
        m, "Table",
        "A table: its lines are the rows and each row's boxs the cells, found from a ruling\n"
        "window (grid) and a text mask (binary).");
    cls.def_readwrite("rows", &Table::rows, "The number of rows.");
    cls.def_readwrite("cols", &Table::cols, "The number of columns.");
    cls.def_readwrite("page_number", &Table::page_number, "A page number, 0 unless set.");
    cls.def_property(
        "grid", [](const Table& t) { return t.grid; },
        [](Table& t, py::object grid) {
            // The new window replaces the old one as given, possibly None, with no check of its
            // shape against `binary`.
            t.grid = std::move(grid);
            // `drawn_rules` is cleared whenever a window is assigned, so nothing kept for the
            // previous window survives into the next layout.
            t.drawn_rules.reset();
        },
        "The ruling window (1 = rule), a view onto the raster the table was found in; or "
        "None.\nIt lies in that raster's frame, the page as it is read (displayed, on a "
        "rotated\npage whose text reads along it), with its origin at the table's top-left "
        "corner there.\nA window set from outside holds the rules drawn on the page: at its "
        "next layout a run of text\nthat reaches out of its cell falls apart at the rules it "
        "holds then, not at the separators\nthe layout draws at the gaps of the text.");
    cls.def_readwrite("binary", &Table::binary,
                      "The text mask of the window's shape (1 = text), in the window's frame; or "
                      "None.");
    cls.def_readwrite("boxs", &Table::boxs,
                      "The text boxes, in page coordinates, not yet placed into cells.");
    cls.def_property_readonly("cells", &table_cells,
                              "Every cell of every row, row after row, covered cells included.");
    cls.def_property_readonly("matrix", &matrix,
                              "The texts of the cells as a pandas DataFrame, one row per table "
                              "row.");
    def_method(cls, "add_edges", &Table::add_edges,
               "Draws a closed 3-pixel border into grid (nothing without a grid).");
    def_method(cls, "clip_edges", &Table::clip_edges,
               "Crops the rectangle and grid to the window's rule pixels, then draws the "
               "border.");
    def_method(cls, "deal_sub_binary", &Table::deal_sub_binary,
               "Draws into grid the row and column separators that the text gaps of each cell "
               "imply.");
    def_method(
        cls, "layout",
        [](py::handle self) {
            // The lambda takes the raw handle so that `layout` gets the Python object itself along
            // with its C++ part. It runs with the table's own `layout_orphans` setting, so Python
            // callers cannot override that flag here.
            Table& t = self.cast<Table&>();
            t.layout(self, t.layout_orphans);
        },
        "Finds the cells from grid and places the text boxes (or the page's raw text) into "
        "them;\nwithout a grid or text, lays the table out as a plain element.");
    def_method(cls, "json", &table_record,
               "The table record: x, y, r, b, type and rows, the records of its rows.");
    def_classmethod(cls, "load", &load_table, py::arg("j"),
                    "A table of the class called on from its record `j` (a Dict), without a "
                    "page.");
    cls.def_property_readonly("html", &table_html,
                              "The table as an HTML fragment; merged cells carry their spans.");
    def_classmethod(cls, "load_from_metas", &load_from_metas, py::arg("page"),
                    py::arg("meta_list"), py::arg("binary"), py::arg("x"), py::arg("y"),
                    py::arg("r"), py::arg("b"),
                    "A table of the elements of `meta_list` inside (x, y, r, b), laid out on "
                    "the text\nraster `binary`, or a Paragraph when they form no table; "
                    "returns (element,\npositions of the absorbed elements, highest first). "
                    "Its text is theirs and that of the\npictures' lines inside it, which "
                    "leave the pictures; it reads no other text of the page.");
    // The table itself is not read: the cells come from the window alone.
    cls.def(
        "find_cells_from_grid",
        [](py::handle, py::handle binary) {
            // Write access is requested because the docstring says doubled or thick rules are
            // merged in the window, so the caller's array can be changed in place; the found cells
            // are then converted into rows of new boxes by `cell_boxes`.
            return cell_boxes(visit_raster(binary, Access::write,
                                          [](auto g) { return find_cells_from_grid(g); }));
        },
        py::arg("binary"),
        "The cells of the ruling window `binary` as rows of new boxes in window coordinates,\n"
        "with their spans; merges doubled or thick rules in the window.");
}

void init_line(py::module_& m) {
    // `dynamic_attr` lets Python code set arbitrary attributes on a Line, as the custom metaclass
    // and GC setup are passed on as given.
    py::class_<Line, Table>(m, "Line", "A ruling line: a table without rows.", py::dynamic_attr(),
                            gc_type_setup(), layout_metaclass())
        .def(py::init([](py::handle page, py::handle, const py::args& coords) {
                 // The edges arrive as the positional tuple `coords` and are handed on whole to
                 // the Line constructor; the second parameter is never read, so any value, even
                 // None, is accepted there.
                 return std::make_unique<Line>(page, coords);
             }),
             py::arg("page"), py::arg("_"),
             "A ruling line of `page` (a Page, or None) with the edges x, y, r, b as *args; the\n"
             "second argument, the rows, is ignored.");
}

}  // namespace tessarik
