#include "imagelayout/image_layout.hpp"
#include "module/init.hpp"

namespace tessarik {

void init_image_layout(py::module_& m) {
    py::class_<ImageLayout, Serializable> cls(m, "ImageLayout", py::dynamic_attr(), gc_type_setup(), layout_metaclass());
    cls.def(py::init<>());
}

}  // namespace tessarik
