#include "module/init.hpp"
#include "tables/table.hpp"

namespace tessarik {

namespace {
// The holder of the static operations on masks and page images.
struct Utils {};
}  // namespace

void init_utils(py::module_& m) {
    py::class_<Utils> cls(m, "utils");
    cls.def(py::init<>());
}

void init_table(py::module_& m) {
    py::class_<Table, BaseElement>(m, "Table", py::dynamic_attr(), gc_type_setup());
}

void init_line(py::module_& m) {
    py::class_<Line, Table>(m, "Line", py::dynamic_attr(), gc_type_setup());
}

}  // namespace tessarik
