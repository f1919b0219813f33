/*
 * Defines the Python base class Serializable for layout objects, registered by init_serializable
 * on the module `m`. Its record members (json, text, load) are placeholders that give None here.
 * `type` is worked out from the object's class. Two static helpers hash text and read JSON files,
 * and one method is a debugging view.
 */
#include "core/serializable.hpp"

namespace tessarik {

void init_serializable(py::module_& m) {
    py::class_<Serializable> cls(m, "Serializable",
                                 "The base of every layout object: its record (json, load), text "
                                 "and type.",
                                 py::dynamic_attr(), gc_type_setup(), layout_metaclass());
    cls.def(py::init<>(), "Makes an object with no fields.");
    // Declared for every record class; these base versions give None.
    def_method(cls, "json", [](py::handle) { return py::none(); },
               "The object's record as a new mapping (None here: each record class gives "
               "its own).");
    cls.def_property_readonly("text", [](py::handle) { return py::none(); },
                              "The object's plain text (None here: each record class gives "
                              "its own).");
    cls.def_property_readonly("type", [](py::handle self) { return type_name_lower(self); },
                              "The record type: the name of the object's class in lower case.");
    def_classmethod(cls, "load", [](py::handle, py::handle) { return py::none(); }, py::arg("j"),
                    "Rebuilds an object of the class called on from its record `j` (None here).");
    cls.def_static(
        "md5", [](py::handle string) {
            require_text(string, "string");
            // MD5 works on bytes, so the text is encoded first; for example "abc" becomes b"abc",
            // and hexdigest returns its 32 hex characters.
            py::object data = string.attr("encode")("utf-8");
            return py::module_::import("hashlib").attr("md5")(data).attr("hexdigest")();
        },
        py::arg("string"), "The MD5 hex digest of the UTF-8 bytes of the text `string`.");
    cls.def_static(
        "load_json", [](py::handle json_file) {
            const py::object path = required_path_text(json_file, "json_file");
            py::object file = py::module_::import("io").attr("open")(path, "r",
                                                                    py::arg("encoding") = "utf-8");
            // The exit method is fetched before entering, in the order a with statement uses, so
            // it is ready for both paths below.
            py::object closer = file.attr("__exit__");
            file.attr("__enter__")();
            try {
                py::object value = py::module_::import("json").attr("load")(file);
                // The file is closed before its parsed value is returned; json.load has already
                // read it, so nothing is lost.
                closer(py::none(), py::none(), py::none());
                return value;
            } catch (...) {
                // A failed parse closes the file too and then rethrows the original error. Passing
                // three Nones means the file's exit method never sees that error and so cannot
                // suppress it.
                closer(py::none(), py::none(), py::none());
                throw;
            }
        },
        py::arg("json_file"),
        "Reads the UTF-8 JSON file at the path `json_file` into plain Python values\n"
        "(a document record for Document.load).");
    cls.def(
        "cat_binary", [](py::handle, py::handle binary) {
            // matplotlib is imported only when this view is called, so the module needs it only
            // for debugging.
            py::module_ plt = py::module_::import("matplotlib.pyplot");
            plt.attr("imshow")(binary);
            plt.attr("show")();
        },
        py::arg("binary"),
        "Shows the raster or mask `binary` in a matplotlib window (a debugging view;\n"
        "the object itself is not read).");
    cls.def(
        "__str__", [](py::handle self) -> py::object { return self.attr("text"); },
        "The string form: the object's text.");
    // A plain class attribute: the abstract markers above are declared, not enforced.
    cls.attr("__metaclass__") = py::module_::import("abc").attr("ABCMeta");
}

}  // namespace tessarik
