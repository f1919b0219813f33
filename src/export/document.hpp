// The members of Document, the open PDF document with its analysed pages. bind_document.cpp
// makes the class and sets these on it in the class's order.
#pragma once

#include <pybind11/pybind11.h>

namespace tessarik {

namespace py = pybind11;

// Document(file, password=None, **ignored): opens a PDF from a path or bytes (none: a new
// empty PDF), unlocks it, and adds "name" and "hash" to its metadata (document.cpp).
void def_document_constructor(py::handle cls);
// load_from_images(imgs), class-level: a new unparsed PDF with one page per image file, each
// the size of its image (from_images.cpp).
void def_load_from_images(py::handle cls);
// parse(): analyses every page of the PDF into `pages`, stacked down the document (document.cpp).
void def_page_loop(py::handle cls);
// save_layout(layout_path): the library's raw page layout drawn into the pages
// (layout_outlines.cpp).
void def_save_layout(py::handle cls);
// json(), text and the class-level load(json_dict): the document record (document.cpp).
void def_document_record(py::handle cls);
// save, getToC, setToC, PDFCatalog, newPage, insertPDF with this library's parameter lists
// (document_operations.cpp).
void def_document_operations(py::handle cls);
// remove_hidden(): invisible text removed from the pages' content (hidden_text.cpp).
void def_remove_hidden(py::handle cls);

}  // namespace tessarik
