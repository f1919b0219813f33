// The document-level operations of the PDF a Document holds, under this library's parameter
// lists.
#include "bridges/pymupdf/document.hpp"
#include "core/python_protocols.hpp"
#include "export/document.hpp"

namespace tessarik {

namespace {

using py::arg;

// The base operations take their options by keyword: the library's own positional orders
// differ from these parameter lists.
void def_save(py::handle cls) {
    def_method(
        cls, "save",
        [](py::handle self, py::handle filename, py::handle garbage, py::handle deflate,
           py::handle clean, const py::kwargs& more) {
            // Further options pass through, so the library's own writers (tobytes, write,
            // ez_save), which call save with their full option set, keep working.
            pymupdf::save(self, path_text(filename), garbage, deflate, clean, more);
        },
        arg("filename"), arg("garbage") = 0, arg("deflate") = 0, arg("clean") = 0,
        "Writes the PDF in its current state to `filename` (PyMuPDF's save with these "
        "options;\nfurther keyword options pass through).");
}

}  // namespace

void def_document_operations(py::handle cls) {
    def_save(cls);
    def_method(cls, "getToC", [](py::handle self) { return pymupdf::get_toc(self); },
               "The table of contents, as PyMuPDF gives it.");
    def_method(cls, "setToC", [](py::handle self, py::handle toc) { pymupdf::set_toc(self, toc); },
               arg("toc"),
               "Replaces the table of contents with `toc` (PyMuPDF's setToC); entries need a "
               "document with pages.");
    def_method(cls, "PDFCatalog", [](py::handle self) { return pymupdf::pdf_catalog(self); },
               "The cross-reference number of the PDF catalogue.");
    def_method(
        cls, "newPage",
        [](py::handle self, py::handle pno, py::handle width, py::handle height) {
            return pymupdf::new_page(self, pno, width, height);
        },
        arg("pno") = -1, arg("width") = 595, arg("height") = 842,
        "Inserts a new empty page of width x height before page `pno` (-1: at the end); "
        "returns it.");
    def_method(
        cls, "insertPDF",
        [](py::handle self, py::handle doc, py::handle from_page) {
            pymupdf::insert_pdf(self, doc, from_page);
        },
        arg("doc"), arg("from_page") = -1,
        "Appends the pages of the PyMuPDF document `doc`, from page `from_page` on (PyMuPDF's\n"
        "insertPDF); parse() turns them into pages.");
}

}  // namespace tessarik
