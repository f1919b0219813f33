/*
 * Thin wrappers for PyMuPDF document calls. Opening, saving, the outline, the catalogue, new pages
 * and inserted PDFs go through the library's Document class with `doc` passed explicitly, so a
 * subclass's override of those names is not reached. Property reads and the remaining calls go
 * through the instance's own attributes. set_toc checks for pages before calling the library, and
 * first_content_xref gives None for a page without content streams.
 */
#include "bridges/pymupdf/document.hpp"

#include "bridges/pymupdf/pymupdf.hpp"

namespace tessarik::pymupdf {

using namespace py::literals;

namespace {
py::object document_class() { return module().attr("Document"); }
}  // namespace

void open_pdf(py::handle doc, py::handle filename, py::handle stream) {
    // Calling the class's __init__ on an existing object sets that object up in place, and the
    // "pdf" file type makes a byte stream read as PDF.
    document_class().attr("__init__")(doc, "filename"_a = filename, "stream"_a = stream,
                                      "filetype"_a = "pdf");
}

bool needs_pass(py::handle doc) { return py::bool_(doc.attr("needs_pass")); }
bool is_locked(py::handle doc) { return py::bool_(doc.attr("is_encrypted")); }
void authenticate(py::handle doc, py::handle password) { doc.attr("authenticate")(password); }
bool is_pdf(py::handle doc) { return py::bool_(doc.attr("is_pdf")); }
py::object name(py::handle doc) { return doc.attr("name"); }
py::object metadata(py::handle doc) { return doc.attr("metadata"); }

void save(py::handle doc, py::handle filename, py::handle garbage, py::handle deflate,
          py::handle clean, const py::kwargs& more) {
    // Any further keyword options in `more` are passed on unchanged after the three named ones.
    document_class().attr("save")(doc, filename, "garbage"_a = garbage, "deflate"_a = deflate,
                                  "clean"_a = clean, **more);
}

py::object get_toc(py::handle doc) { return document_class().attr("get_toc")(doc); }

// PyMuPDF's own set_toc never returns on a PDF without pages: it points each entry at a page
// no lower than the last one, -1 there, and counts a negative page number up by the page
// count, 0. Entries need pages to point to; an empty table of contents only removes the old
// one, which works on any document.
py::object set_toc(py::handle doc, py::handle toc) {
    // PyObject_IsTrue gives -1 when the truth test itself raised, and that pending Python error is
    // rethrown as it is.
    const int has_entries = PyObject_IsTrue(toc.ptr());
    if (has_entries < 0) throw py::error_already_set();
    // Only an open document with no pages and a non-empty table is stopped here; a closed document
    // goes straight to the library call.
    if (has_entries == 1 && !py::bool_(doc.attr("is_closed")) &&
        doc.attr("page_count").cast<long>() == 0)
        throw py::value_error("setToC: the document has no pages for the entries to point to");
    return document_class().attr("set_toc")(doc, "toc"_a = toc);
}

py::object pdf_catalog(py::handle doc) { return document_class().attr("pdf_catalog")(doc); }

py::object new_page(py::handle doc, py::handle pno, py::handle width, py::handle height) {
    return document_class().attr("new_page")(doc, "pno"_a = pno, "width"_a = width,
                                             "height"_a = height);
}

py::object insert_pdf(py::handle doc, py::handle source, py::handle from_page) {
    return document_class().attr("insert_pdf")(doc, source, "from_page"_a = from_page);
}

py::object open_document(py::handle path) { return module().attr("open")(path); }
// The Python int 0 makes this the document's own item lookup, the same as doc[0] in Python.
py::object first_page_rect(py::handle doc) { return doc[py::int_(0)].attr("rect"); }
py::object convert_to_pdf(py::handle doc) { return doc.attr("convert_to_pdf")(); }
void close(py::handle doc) { doc.attr("close")(); }

void show_pdf_page(py::handle page, py::handle rect, py::handle source, py::handle pno) {
    page.attr("show_pdf_page")(rect, source, pno);
}

py::object first_content_xref(py::handle page) {
    py::object xrefs = page.attr("get_contents")();
    // A page without content streams gives an empty list, and None tells the caller there is no
    // stream to read or replace.
    if (py::len(xrefs) == 0) return py::none();
    return xrefs[py::int_(0)];
}

py::object xref_stream(py::handle doc, py::handle xref) { return doc.attr("xref_stream")(xref); }

void update_stream(py::handle doc, py::handle xref, py::handle data) {
    doc.attr("update_stream")(xref, data);
}

}  // namespace tessarik::pymupdf
