/*
 * Registers the element classes with Python under their base classes. Each class allows dynamic
 * attributes and takes part in garbage collection through gc_type_setup; none of them defines a
 * constructor, method or docstring here.
 */
#include "elements/elements.hpp"
#include "module/init.hpp"

namespace tessarik {

void init_base_element(py::module_& m) {
    py::class_<BaseElement, Box>(m, "BaseElement", py::dynamic_attr(), gc_type_setup());
}

void init_text_line(py::module_& m) {
    py::class_<TextLine, Box>(m, "TextLine", py::dynamic_attr(), gc_type_setup());
}

void init_element_kinds(py::module_& m) {
    py::class_<Title, BaseElement>(m, "Title", py::dynamic_attr(), gc_type_setup());
    py::class_<Paragraph, BaseElement>(m, "Paragraph", py::dynamic_attr(), gc_type_setup());
    py::class_<Header, BaseElement>(m, "Header", py::dynamic_attr(), gc_type_setup());
    py::class_<Footer, BaseElement>(m, "Footer", py::dynamic_attr(), gc_type_setup());
    py::class_<Catelog, BaseElement>(m, "Catelog", py::dynamic_attr(), gc_type_setup());
}

void init_graph(py::module_& m) {
    py::class_<Graph, BaseElement>(m, "Graph", py::dynamic_attr(), gc_type_setup());
}

}  // namespace tessarik
