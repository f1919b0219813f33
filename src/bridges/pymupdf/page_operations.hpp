// The page operations passed through to PyMuPDF by their current names. `page` is the
// library's page object; None raises AttributeError naming the operation.
#pragma once

#include <pybind11/pybind11.h>

namespace tessarik::pymupdf {

namespace py = pybind11;

py::object annots(py::handle page, py::handle types);
py::object widgets(py::handle page, py::handle types);
py::object links(py::handle page, py::handle kinds);
py::object get_links(py::handle page);
py::object update_link(py::handle page, py::handle lnk);
py::object insert_link(py::handle page, py::handle lnk, py::handle mark);
py::object insert_text(py::handle page, py::handle point, py::handle text, py::handle fontsize,
                       py::handle color, py::handle fill);
py::object insert_textbox(py::handle page, py::handle rect, py::handle buffer, py::handle fontsize,
                          py::handle color, py::handle fill);
py::object insert_image(py::handle page, py::handle rect, py::handle filename, py::handle pixmap,
                        py::handle stream);
py::object search_for(py::handle page, py::handle text, py::handle quads, py::handle clip);
py::object write_text(py::handle page, py::handle rect, py::handle writers, py::handle color);

}  // namespace tessarik::pymupdf
