// Documents through PyMuPDF. `doc` is an instance of the library's document class (or of a
// subclass); the document operations below call the library's own versions, never a
// subclass's override.
#pragma once

#include <pybind11/pybind11.h>

namespace tessarik::pymupdf {

namespace py = pybind11;

// Initialises `doc` as a PDF from a file name or from bytes (both None: a new empty PDF).
void open_pdf(py::handle doc, py::handle filename, py::handle stream);
bool needs_pass(py::handle doc);
// Whether the document is still encrypted (locked): `needs_pass` stays true after a
// successful authentication, this does not.
bool is_locked(py::handle doc);
void authenticate(py::handle doc, py::handle password);
bool is_pdf(py::handle doc);
py::object name(py::handle doc);
py::object metadata(py::handle doc);
void save(py::handle doc, py::handle filename, py::handle garbage, py::handle deflate,
          py::handle clean, const py::kwargs& more);
py::object get_toc(py::handle doc);
py::object set_toc(py::handle doc, py::handle toc);  // entries on a pageless PDF: ValueError
py::object pdf_catalog(py::handle doc);
py::object new_page(py::handle doc, py::handle pno, py::handle width, py::handle height);
py::object insert_pdf(py::handle doc, py::handle source, py::handle from_page);
// Any document the library can open from a path (images included, their type recognised by
// the library), its first page's rectangle, the PDF conversion of it (the PDF's bytes), and
// closing it.
py::object open_document(py::handle path);
py::object first_page_rect(py::handle doc);
py::object convert_to_pdf(py::handle doc);
void close(py::handle doc);
// Page `pno` of `source` shown on `page` inside `rect` (the source page is copied, so the
// source may be closed afterwards).
void show_pdf_page(py::handle page, py::handle rect, py::handle source, py::handle pno);
// Content streams: the first content stream's xref of a page (None without one), a stream's
// bytes (None when the xref is no stream), and its replacement.
py::object first_content_xref(py::handle page);
py::object xref_stream(py::handle doc, py::handle xref);
void update_stream(py::handle doc, py::handle xref, py::handle data);

}  // namespace tessarik::pymupdf
