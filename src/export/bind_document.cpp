// Document: the open PDF itself, a subclass of PyMuPDF's document class. The class is made in
// Python (its base is a Python class); its members are C++ functions set on it in the order
// below, each area binding its own.
#include "core/python_protocols.hpp"
#include "export/document.hpp"
#include "export/docx.hpp"
#include "export/html.hpp"
#include "module/init.hpp"

namespace tessarik {

void init_document(py::module_& m) {
    py::dict ns;
    ns["__module__"] = m.attr("__name__");
    ns["__doc__"] =
        "The open PDF document with its analysed pages: PyMuPDF's Document with the analysis\n"
        "(parse) and its exports (json, text, html, save_to_docx) added.";
    py::object base = m.attr("fitz").attr("Document");
    py::object type = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type));
    py::object cls = type("Document", py::make_tuple(base), ns);

    def_document_constructor(cls);
    def_load_from_images(cls);
    def_page_loop(cls);
    def_save_layout(cls);
    def_document_record(cls);
    def_document_operations(cls);
    def_remove_hidden(cls);
    def_method(cls, "save_to_docx", &save_to_docx, py::arg("name"),
               "Writes the parsed pages as a DOCX file to `name` (a path or a writable stream).");
    def_method(cls, "html", &document_html,
               "The parsed pages as one HTML text, pictures embedded as PNG data.");

    m.attr("Document") = cls;
}

}  // namespace tessarik
