// tessarik.document: binds the outside libraries, tries once to create the OCR engine, then
// creates the classes in the order their bases require.
#include <pybind11/pybind11.h>

#include "bridges/paddleocr.hpp"
#include "core/python_protocols.hpp"
#include "module/init.hpp"

namespace py = pybind11;

namespace {

void bind(py::module_& m, const char* name, const char* module, const char* attr = nullptr) {
    py::object value = py::module_::import(module);
    if (attr) value = value.attr(attr);
    m.attr(name) = value;
}

// The outside libraries, in a fixed order; a missing one fails the import before any OCR
// attempt. PyMuPDF is imported by its current name and bound as `fitz`.
void bind_libraries(py::module_& m) {
    bind(m, "fitz", "pymupdf");
    bind(m, "json", "json");
    bind(m, "abc", "abc");
    bind(m, "os", "os");
    bind(m, "re", "re");
    bind(m, "sys", "sys");
    bind(m, "cv2", "cv2");
    py::module_::import("PIL.Image");
    bind(m, "PIL", "PIL");
    bind(m, "math", "math");
    bind(m, "base64", "base64");
    bind(m, "codecs", "codecs");
    bind(m, "hashlib", "hashlib");
    bind(m, "np", "numpy");
    bind(m, "pd", "pandas");
    bind(m, "BytesIO", "io", "BytesIO");
    bind(m, "morphology", "skimage.morphology");
    bind(m, "plt", "matplotlib.pyplot");
    bind(m, "qn", "docx.oxml.ns", "qn");
    for (const char* name : {"RGBColor", "Inches", "Pt", "Cm"}) bind(m, name, "docx.shared", name);
    bind(m, "DocxDocument", "docx", "Document");
    bind(m, "WD_PARAGRAPH_ALIGNMENT", "docx.enum.text", "WD_PARAGRAPH_ALIGNMENT");
    bind(m, "WD_TAB_ALIGNMENT", "docx.enum.text", "WD_TAB_ALIGNMENT");
}

// The optional OCR engine: created once; any ordinary error leaves ocr_engine None and says
// so on standard output. Interrupts and exit requests still end the import.
void set_up_ocr(py::module_& m) {
    m.attr("ocr_engine") = py::none();
    try {
        py::object engine_class = tessarik::paddleocr::engine_class();
        m.attr("PaddleOCR") = engine_class;
        m.attr("ocr_engine") = tessarik::paddleocr::create_engine(engine_class);
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_Exception)) throw;
        py::print("please install paddleocr");
    }
}

// A child of fork() has only the thread that forked: the collector's pause and the documents'
// locks that other threads held for their analyses are let go there. Registered once, when the
// import has succeeded (a failed one leaves nothing behind); a platform without fork() has no
// such hook.
void follow_forks() {
    py::module_ os = py::module_::import("os");
    if (!py::hasattr(os, "register_at_fork")) return;
    os.attr("register_at_fork")(
        py::arg("after_in_child") = py::cpp_function([] { tessarik::after_fork_in_child(); }));
}

// A member called on an object of the wrong class (Graph.save(paragraph, ...)) reaches a C++
// cast that fails; that is a caller's type error, not a runtime failure.
void translate_cast_errors() {
    py::register_local_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const py::cast_error& e) {
            PyErr_SetString(PyExc_TypeError, e.what());
        }
    });
}

void init_module(py::module_& m) {
    translate_cast_errors();
    bind_libraries(m);
    set_up_ocr(m);

    using namespace tessarik;
    init_dict(m);
    init_utils(m);
    init_serializable(m);
    init_box(m);
    init_base_element(m);
    init_char(m);
    init_text_line(m);
    init_table(m);
    init_line(m);
    init_element_kinds(m);
    init_graph(m);
    init_page(m);
    init_document(m);
    init_image_layout(m);
    follow_forks();
}

}  // namespace

// The entry is written out instead of taken from PYBIND11_MODULE, whose wrapper turns every
// error of the module's set-up into ImportError. An interrupt or exit request (Ctrl-C while the
// OCR engine loads) must end the import as itself, so that callers' `except ImportError`
// fallbacks never swallow it; ordinary errors still become ImportError as before.
PYBIND11_PLUGIN_IMPL(document) {
    PYBIND11_CHECK_PYTHON_VERSION
    PYBIND11_ENSURE_INTERNALS_READY
    static PyModuleDef def;
    try {
        auto m = py::module_::create_extension_module(
            "document", "Document-layout extraction: pages, text lines, paragraphs, titles, tables, pictures.",
            &def);
        init_module(m);
        return m.release().ptr();
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_Exception)) {
            e.restore();
            return nullptr;
        }
        py::raise_from(e, PyExc_ImportError, "initialization failed");
    } catch (const std::exception& e) {
        py::set_error(PyExc_ImportError, e.what());
    }
    return nullptr;
}
