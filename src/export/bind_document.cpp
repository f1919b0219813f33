// Document: the open PDF itself, a subclass of PyMuPDF's document class.
#include "module/init.hpp"

namespace tessarik {

void init_document(py::module_& m) {
    py::dict ns;
    ns["__module__"] = m.attr("__name__");
    ns["__doc__"] = "The open PDF document with its analysed pages.";
    py::object base = m.attr("fitz").attr("Document");
    py::object type = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type));
    m.attr("Document") = type("Document", py::make_tuple(base), ns);
}

}  // namespace tessarik
