#include "module/init.hpp"
#include "page/page.hpp"

namespace tessarik {

void init_page(py::module_& m) {
    py::class_<Page, Box>(m, "Page", py::dynamic_attr(), gc_type_setup());
}

}  // namespace tessarik
