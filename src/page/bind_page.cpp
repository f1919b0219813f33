/*
 * Exposes the C++ Page to Python as class "Page", a subclass of Box, and binds its constructor,
 * record round-trip (json, load), analysis entry points, fields, rendering helpers, ordering and
 * hashing, and PDF-page operations. The analysis bindings and most helpers take the page as a
 * Python handle rather than a C++ reference and pass that handle on to free functions. Every PDF
 * operation reads `own` afresh on each call, so assigning a new `own` redirects later calls. A
 * page rebuilt by `load` has no PDF page behind it.
 */
#include "module/init.hpp"
#include "page/ocr_road.hpp"
#include "page/page.hpp"
#include "page/analysis.hpp"
#include "bridges/pymupdf/drawings.hpp"
#include "bridges/pymupdf/page_operations.hpp"
#include "bridges/pymupdf/pixmaps.hpp"
#include "bridges/pymupdf/pymupdf.hpp"
#include "bridges/pymupdf/text.hpp"

namespace tessarik {

namespace {

// Gathers the `text` attribute of each element of meta_list in list order and joins them with line
// feeds. For elements reading "a" and "b" this gives "a\nb"; an empty meta_list gives the empty
// string. An element without a `text` attribute makes the property raise.
py::object page_text(const Page& self) {
    py::list parts;
    for (py::handle element : self.meta_list) parts.append(element.attr("text"));
    return py::str("\n").attr("join")(parts);
}

// Casts the handle back to the C++ Page and hands out its stored `own` object unchanged, whatever
// it holds at the time of the call.
py::object own_of(py::handle self) { return self.cast<const Page&>().own; }

// The PDF-page operations: each reads `own` once and forwards to the PDF library.
void def_pdf_operations(py::class_<Page, Box>& cls) {
    using py::arg;
    // One None object is built here and shared as the default of every optional argument below.
    py::object none = py::none();
    cls.def(
        "getText", [](py::handle s, py::handle option, py::handle clip, py::handle flags) {
            // Every argument is forwarded as the caller gave it; only the defaults ("text", None,
            // None) are filled in by the binding.
            return pymupdf::get_text(own_of(s), option, clip, flags);
        },
        arg("option") = "text", arg("clip") = none, arg("flags") = none,
        "The page's text in the format `option`, as PyMuPDF's getText gives it.");
    cls.def(
        "getTextPage", [](py::handle s, py::handle clip, py::handle flags) {
            // Unlike getText, the default of `flags` here is 0, not None.
            return pymupdf::get_textpage(own_of(s), clip, flags);
        },
        arg("clip") = none, arg("flags") = 0, "PyMuPDF's text page of the page (or of `clip`).");
    // One transform, made once, is the default of every call that gives no matrix.
    cls.def(
        "getPixmap", [](py::handle s, py::handle matrix, py::handle clip) {
            // `matrix` and `clip` reach the bridge untouched; with no matrix the caller gets the
            // zoom-3 transform made at registration.
            return pymupdf::get_pixmap(own_of(s), matrix, clip);
        },
        arg("matrix") = pymupdf::zoom3_matrix(), arg("clip") = none,
        "Renders the page (or the rectangle `clip`) as a PyMuPDF pixmap, by default at zoom 3.");
    cls.def(
        "annots", [](py::handle s, py::handle types) { return pymupdf::annots(own_of(s), types); },
        arg("types") = none, "The page's annotations (of `types`), as PyMuPDF gives them.");
    cls.def(
        "widgets", [](py::handle s, py::handle types) { return pymupdf::widgets(own_of(s), types); },
        arg("types") = none, "The page's form fields (of `types`), as PyMuPDF gives them.");
    cls.def(
        "links", [](py::handle s, py::handle kinds) { return pymupdf::links(own_of(s), kinds); },
        arg("kinds") = none, "The page's links (of `kinds`), as PyMuPDF gives them.");
    // Takes no arguments besides the page, so it is bound with def_method rather than with named
    // py::arg defaults.
    def_method(cls, "getLinks", [](py::handle s) { return pymupdf::get_links(own_of(s)); },
               "The page's links as a list of dicts, as PyMuPDF gives them.");
    cls.def(
        "updateLink", [](py::handle s, py::handle lnk) { return pymupdf::update_link(own_of(s), lnk); },
        arg("lnk"), "Changes the page's link described by the dict `lnk` (PyMuPDF's updateLink).");
    cls.def(
        "insertLink", [](py::handle s, py::handle lnk, py::handle mark) {
            // The lambda returns nothing, so insertLink always answers None in Python. `mark`
            // defaults to true.
            pymupdf::insert_link(own_of(s), lnk, mark);
        },
        arg("lnk"), arg("mark") = true,
        "Adds the link described by the dict `lnk` to the page (PyMuPDF's insertLink).");
    cls.def(
        "insertText", [](py::handle s, py::handle point, py::handle text, py::handle fontsize,
                         py::handle color, py::handle fill) {
            return pymupdf::insert_text(own_of(s), point, text, fontsize, color, fill);
        },
        arg("point"), arg("text"), arg("fontsize") = 11, arg("color") = none, arg("fill") = none,
        "Writes `text` onto the page starting at `point` (PyMuPDF's insertText).");
    cls.def(
        "insertTextbox", [](py::handle s, py::handle rect, py::handle buffer, py::handle fontsize,
                            py::handle color, py::handle fill) {
            return pymupdf::insert_textbox(own_of(s), rect, buffer, fontsize, color, fill);
        },
        arg("rect"), arg("buffer"), arg("fontsize") = 11, arg("color") = none, arg("fill") = none,
        "Writes the text `buffer` onto the page inside `rect` (PyMuPDF's insertTextbox).");
    cls.def(
        "insertImage", [](py::handle s, py::handle rect, py::handle filename, py::handle pixmap,
                          py::handle stream) {
            // `filename` is the only argument of these operations passed through path_text before
            // it reaches the bridge; `pixmap` and `stream` go as given.
            return pymupdf::insert_image(own_of(s), rect, path_text(filename), pixmap, stream);
        },
        arg("rect"), arg("filename") = none, arg("pixmap") = none, arg("stream") = none,
        "Puts an image (from a file, a pixmap or bytes) onto the page inside `rect`.");
    def_method(cls, "newShape", [](py::handle s) { return pymupdf::new_shape(own_of(s)); },
               "A new PyMuPDF shape on the page, to draw on and commit.");
    cls.def(
        "searchFor", [](py::handle s, py::handle text, py::handle quads, py::handle clip) {
            return pymupdf::search_for(own_of(s), text, quads, clip);
        },
        arg("text"), arg("quads") = false, arg("clip") = none,
        "The places where `text` occurs on the page (PyMuPDF's searchFor).");
    cls.def(
        "writeText", [](py::handle s, py::handle rect, py::handle writers, py::handle color) {
            return pymupdf::write_text(own_of(s), rect, writers, color);
        },
        arg("rect") = none, arg("writers") = none, arg("color") = none,
        "Writes the PyMuPDF text writers `writers` onto the page (PyMuPDF's writeText).");
}

// The analysis of the page into its elements.
void def_analysis(py::class_<Page, Box>& cls) {
    // The lambda discards any result, so parse_ocr always returns None to Python and its effect is
    // what it does to the page.
    def_method(cls, "parse_ocr", [](py::handle self) { parse_ocr(self); },
               "The OCR road: renders the page at zoom 3, reads it with the OCR engine and lays "
               "it out\nfrom the image (coordinates become pixels of the render).");
    // The return value of the C++ parse is passed straight back, so the caller can tell which road
    // was taken from it.
    def_method(cls, "parse", [](py::handle self) { return parse(self); },
               "Analyses the page into meta_list, from its text layer or else by OCR; returns "
               "the page\nitself after the OCR road, None after the PDF road. A rotated page "
               "whose text reads\nalong the page as displayed is read so, and its elements are "
               "then given in the\nunrotated frame of its raw text; its rasters stay in the "
               "displayed frame.");
    def_method(cls, "get_base_metas", [](py::handle self) { return get_base_metas(self); },
               "The base elements of the PDF page (pictures, ruled-table candidates, "
               "paragraphs), drawing\nthe ruling raster grid; an empty list, with is_ocr set, "
               "for a page without text. Each\ncharacter of the page's text goes to one "
               "element. They and grid are in the frame the page is read in: on a\nrotated "
               "page whose text reads along the page as displayed, that page (its raw\ntext, "
               "drawings and images are read turned; parse turns the elements back at its\n"
               "end), else the unrotated frame of its raw text.");
    cls.def(
        "_split_columns",
        [](py::handle self, py::handle meta_list) { return split_columns(self, meta_list); },
        py::arg("meta_list"),
        "The columns of the page: one [elements, ruling raster] pair per column of "
        "`meta_list`,\nwhose coordinates are in the frame of grid (the page as it is "
        "read).");
    cls.def(
        "deal_no_line", [](py::handle self, py::handle meta_list, py::handle binary) {
            return deal_no_line(self, meta_list, binary);
        },
        py::arg("meta_list"), py::arg("binary"),
        "Finds the tables without ruling lines among the elements of one column, painting\n"
        "their separators into the column's ruling raster `binary`; they replace the elements\n"
        "they absorb (each by the first table whose block holds it). Returns `meta_list`.\n"
        "Coordinates are in the frame of the raster (the page as it is read).");
}

}  // namespace

void init_page(py::module_& m) {
    // py::dynamic_attr lets Python code set attributes on a page beyond the bound fields.
    py::class_<Page, Box> cls(m, "Page",
                              "One page of a document: its rectangle, its elements (meta_list), "
                              "its rasters\nand the PDF page it reads (own).",
                              py::dynamic_attr(), gc_type_setup(), layout_metaclass());
    // All positional arguments after `doc` and `index` are collected in `coords` and handed to the
    // Page constructor as the rectangle; the new Page is owned through the unique_ptr that
    // pybind11 takes over.
    cls.def(py::init([](py::handle doc, py::handle index, const py::args& coords) {
                return std::make_unique<Page>(doc, index, coords);
            }),
            py::arg("doc"), py::arg("index"),
            "Page `index` (from 0) of the Document `doc` (or None), with the page rectangle "
            "x, y, r, b\nas *args.");
    // Bound as a method, not a property, so `page.json()` builds a fresh record on each call.
    def_method(cls, "json", &page_record,
               "The page record: x, y, r, b, type, scale, index, rotate and the records of "
               "meta_list.");
    // Bound as a class method, so calling it on a subclass of Page receives that subclass.
    def_classmethod(cls, "load", &load_page, py::arg("j"),
                    "A page of the class called on from its record `j` (a Dict), without a PDF "
                    "page;\neach element is rebuilt by the class its type names.");
    def_analysis(cls);
    // Reading meta_list gives the stored list itself, so in-place changes such as append affect
    // the page; assignment replaces it.
    cls.def_readwrite("meta_list", &Page::meta_list,
                      "The page's elements in reading order (Paragraph, Title, Table, Line, "
                      "Graph).");
    cls.def_readwrite("doc", &Page::doc, "The Document the page belongs to, or None.");
    cls.def_readwrite("index", &Page::index, "The page number, from 0.");
    cls.def_readwrite("rotate", &Page::rotate, "The page's rotation in degrees.");
    // On a page with text the documented value is 1, so page units and raster rows coincide there.
    cls.def_readwrite("scale", &Page::scale,
                      "Image rows per page unit on an OCR page (1 on a page with text).");
    cls.def_readwrite("own", &Page::own,
                      "The PyMuPDF page, or None for a page rebuilt from its record.");
    cls.def_readwrite("is_ocr", &Page::is_ocr,
                      "Whether the page has no text layer and was read by OCR.");
    cls.def_readwrite("grid", &Page::grid,
                      "The ruling raster: one integer per point (pixel on OCR pages), 1 = rule, "
                      "indexed [y, x]\nover the page as it is read: on a rotated page whose "
                      "text reads along the page as\ndisplayed, the displayed page, not the "
                      "unrotated frame its elements' coordinates\nare given in.");
    // A property with a setter, not a plain field: reading goes through Page::binary, which builds
    // the raster when first read, and assigning goes through Page::set_binary.
    cls.def_property("binary", &Page::binary, &Page::set_binary,
                     "The text raster: 1 inside the text boxes of the page's elements (made when "
                     "first read);\nin the frame of grid, the page as it is read.");

    def_method(cls, "show", &show_page,
               "Opens a render of the page (zoom 3) in the system image viewer, titled with "
               "its index.");
    // Unlike show, save takes the target path as its single named argument.
    cls.def("save", &save_page, py::arg("file_name"),
            "Writes a render of the page (zoom 3) as a PNG file to `file_name`.");
    cls.def_property_readonly("text", &page_text,
                              "The texts of the elements, one line feed between two.");
    def_method(cls, "fresh", &Page::fresh,
               "Takes the characters of the elements again, in meta_list order, as the page's "
               "chars.");
    // x, y, r and b are turned into Python values with to_python before building the tuple, so the
    // text is that of an ordinary Python tuple, for instance "(0, 0, 612, 792, 4)" for page 4 of
    // that size.
    cls.def("__str__", [](const Page& self) {
        return py::str(py::make_tuple(self.x.to_python(), self.y.to_python(), self.r.to_python(),
                                      self.b.to_python(), self.index));
    }, "The string form: the tuple (x, y, r, b, index).");
    cls.def(
        "__cmp__", [](const Page& self, py::handle other) {
            // The subtraction is done on Python objects, so for index 5 and other.index 2 it
            // returns 3. An `other` without `index` raises AttributeError. Python 3 never calls
            // __cmp__ on its own, so only explicit calls reach it.
            return self.index - py::object(other.attr("index"));
        },
        py::arg("other"), "The difference of the page numbers, index - other.index.");
    // An object without a page number is no page: it is unequal (the interpreter falls back to
    // identity), so that `page == None` and `None in pages` answer instead of raising.
    cls.def(
        "__eq__", [](const Page& self, py::handle other) -> py::object {
            // Returning NotImplemented lets Python try the reflected comparison and finally fall
            // back to identity, which yields False rather than an error.
            if (!py::hasattr(other, "index"))
                return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            // The comparison is delegated to Python's rich comparison of the two index objects, so
            // any index types that compare equal there make the pages equal.
            return py_rich_compare(self.index, other.attr("index"), Py_EQ);
        },
        py::arg("other"), "Whether the page numbers are equal; an object without one is unequal.");
    cls.def(
        "__lt__", [](const Page& self, py::handle other) {
            // Unlike __eq__ there is no NotImplemented guard: comparing with an object that has no
            // `index` raises AttributeError. sorted() over pages uses this method and so orders
            // them by page number.
            return py_rich_compare(self.index, other.attr("index"), Py_LT);
        },
        py::arg("other"), "Page order: by page number.");
    // Identity, not index: equal pages of different documents stay separate keys.
    cls.def("__hash__", [](py::handle self) {
        return py::hash(py::int_(reinterpret_cast<std::uintptr_t>(self.ptr())));
    }, "The hash of the page object's identity, not of its page number.");
    // Both colour arguments default to None; the rectangle is taken in PDF page coordinates, not
    // raster pixels.
    cls.def("drawRect", &draw_rect, py::arg("rect"), py::arg("color") = py::none(),
            py::arg("fill") = py::none(),
            "Draws the rectangle `rect` (in PDF page coordinates) onto the PDF page, on top of "
            "its\ncontent, with line width 1.");
    // The PDF-page operations are registered last, after the fields and helpers.
    def_pdf_operations(cls);
}

}  // namespace tessarik
