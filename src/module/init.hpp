// The set-up functions of every area, called by the module in the order the classes must be
// created (each class names an earlier one as its base).
#pragma once

#include <pybind11/pybind11.h>

namespace tessarik {

namespace py = pybind11;

void init_dict(py::module_& m);
void init_utils(py::module_& m);
void init_serializable(py::module_& m);
void init_box(py::module_& m);
void init_base_element(py::module_& m);
void init_char(py::module_& m);
void init_text_line(py::module_& m);
void init_table(py::module_& m);
void init_line(py::module_& m);
void init_element_kinds(py::module_& m);  // Title, Paragraph, Header, Footer, Catelog
void init_graph(py::module_& m);
void init_page(py::module_& m);
void init_document(py::module_& m);
void init_image_layout(py::module_& m);

}  // namespace tessarik
