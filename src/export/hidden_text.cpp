// Document.remove_hidden: every page's content stream through the hidden-text filter
// (hidden_text_filter.hpp), written back where the filter dropped something.
#include <string_view>

#include "bridges/pymupdf/document.hpp"
#include "core/python_protocols.hpp"
#include "export/document.hpp"
#include "export/hidden_text_filter.hpp"

namespace tessarik {

namespace {

void remove_hidden(py::handle self) {
    for (py::handle page : self) {
        // A page without content has nothing to hide.
        py::object xref = pymupdf::first_content_xref(page);
        if (xref.is_none()) continue;
        py::object content = pymupdf::xref_stream(self, xref);
        if (!PyBytes_Check(content.ptr())) continue;
        char* data = nullptr;
        Py_ssize_t size = 0;
        if (PyBytes_AsStringAndSize(content.ptr(), &data, &size) != 0)
            throw py::error_already_set();
        auto kept = remove_hidden_text(std::string_view(data, static_cast<std::size_t>(size)));
        if (kept) pymupdf::update_stream(self, xref, py::bytes(*kept));
    }
}

}  // namespace

void def_remove_hidden(py::handle cls) {
    def_method(cls, "remove_hidden", &remove_hidden,
               "Removes the invisible text (render mode 3) from the content of every page.");
}

}  // namespace tessarik
