// Opening a document, its page loop and its record.
#include "export/document.hpp"

#include <array>
#include <string>
#include <utility>

#include "bridges/pymupdf/document.hpp"
#include "bridges/pymupdf/pymupdf.hpp"
#include "core/dict.hpp"
#include "core/python_protocols.hpp"
#include "page/document_lock.hpp"
#include "page/page.hpp"

namespace tessarik {

namespace {

py::object hashlib_sha256() { return py::module_::import("hashlib").attr("sha256")(); }

// The SHA-256 of the file at `path`, read on its own (not through the PDF library), in chunks
// so a large PDF is never held twice in memory.
py::object file_sha256(py::handle path) {
    constexpr std::size_t chunk_size = 1 << 20;
    py::object digest = hashlib_sha256();
    py::object file = py::module_::import("io").attr("open")(path, "rb");
    try {
        for (;;) {
            py::bytes chunk = file.attr("read")(chunk_size);
            if (py::len(chunk) == 0) break;
            digest.attr("update")(chunk);
        }
    } catch (...) {
        file.attr("close")();
        throw;
    }
    file.attr("close")();
    return digest.attr("hexdigest")();
}

// "hash": None without a file; the digest of the file at a path, or of the bytes themselves.
py::object document_hash(py::handle file, bool is_path) {
    if (!is_true(file)) return py::none();
    if (is_path) return file_sha256(file);
    py::object digest = hashlib_sha256();
    digest.attr("update")(file);
    return digest.attr("hexdigest")();
}

// The arguments `file` and `password` as Python binds them for Document(file, password=None,
// **ignored). Bound here rather than by pybind11, whose argument errors quote every value
// passed: a password must never appear in a message.
std::pair<py::object, py::object> bind_arguments(const py::args& args, const py::kwargs& kwargs) {
    if (args.size() > 2)
        throw py::type_error("Document() takes from 1 to 2 positional arguments but " +
                             std::to_string(args.size()) + " were given");
    std::array<py::object, 2> bound{};
    const std::array<const char*, 2> names{"file", "password"};
    for (std::size_t i = 0; i < 2; ++i) {
        if (i < args.size()) bound[i] = args[i];
        if (!kwargs.contains(names[i])) continue;
        if (bound[i]) throw py::type_error(std::string("Document() got multiple values for argument '") +
                                           names[i] + "'");
        bound[i] = kwargs[names[i]];
    }
    if (!bound[0]) throw py::type_error("Document() missing 1 required positional argument: 'file'");
    if (!bound[1]) bound[1] = py::none();
    return {bound[0], bound[1]};
}

// The password only unlocks; it is never stored, written to a record or put into a message.
void construct(py::handle self, const py::args& args, const py::kwargs& kwargs) {
    auto [given, password] = bind_arguments(args, kwargs);
    require_text(password, "password");
    // The text stands for a path object throughout: the PDF library's name, the hash read
    // from the path.
    const py::object file = path_text(given);
    const bool is_path = PyUnicode_Check(file.ptr());
    py::object none = py::none();
    pymupdf::open_pdf(self, is_path ? file : none, is_path ? none : file);
    if (pymupdf::needs_pass(self))
        pymupdf::authenticate(self, is_true(password) ? password : py::str(""));
    self.attr("pages") = py::list();
    // A document that is still locked is refused whatever password was tried: a wrong one is
    // as unusable as none (its pages and metadata cannot be read).
    if (!pymupdf::is_pdf(self) || pymupdf::is_locked(self))
        throw py::value_error("not pdf file or need password");
    py::object metadata = pymupdf::metadata(self);
    metadata[py::str("name")] = pymupdf::name(self);
    metadata[py::str("hash")] = document_hash(file, is_path);
}

// One page of the PDF: built over the library page, moved down by the pages above it and
// analysed. `global_y` is the height of the pages before; returns the page's own height.
Num stack_and_parse(py::handle self, py::handle lib_page, Num global_y) {
    py::tuple irect = py::tuple(pymupdf::page_irect(lib_page));
    py::object page_obj = py::type::of<Page>()(self, pymupdf::page_number(lib_page), *irect);
    Page& page = page_obj.cast<Page&>();
    page.b = page.b + global_y;
    page.y = page.y + global_y;
    page.rotate = pymupdf::page_rotation(lib_page);
    const Num height = page.height();
    page_obj.attr("parse")();
    self.attr("pages").attr("append")(page_obj);
    return height;
}

void parse(py::handle self) {
    const DocumentLock held(self);
    // The collector is paused page by page (Page.parse), not over the whole loop. Pausing it
    // over the loop saves time, but dropped documents then wait longer for a full collection:
    // a process parsing document after document grew from 400 to 510 MiB resident over 20
    // passes of the benchmark documents instead of staying flat.
    Num global_y = Num::integer(0);
    std::int64_t page_num = 0;
    for (py::handle lib_page : self) {
        py::print("start parse page", page_num++);
        global_y = global_y + stack_and_parse(self, lib_page, global_y);
    }
}

py::dict document_record(py::handle self) {
    py::dict rec;
    rec["metadata"] = self.attr("metadata");
    py::list pages;
    for (py::handle page : self.attr("pages")) pages.append(page.attr("json")());
    rec["pages"] = pages;
    return rec;
}

py::object document_text(py::handle self) {
    py::list texts;
    for (py::handle page : self.attr("pages")) texts.append(page.attr("text"));
    return py::str("\f").attr("join")(texts);
}

// A document over a new empty PDF whose pages and metadata come from the record.
py::object load_document(py::handle cls, py::handle json_dict) {
    py::object page_load = py::type::of<Page>().attr("load");
    py::object records = json_dict[py::str("pages")];
    py::list pages;
    for (py::handle entry : records) pages.append(page_load(make_dict(entry)));
    py::object doc = cls(py::none());
    doc.attr("pages") = pages;
    doc.attr("metadata") = json_dict[py::str("metadata")];
    return doc;
}

}  // namespace

void def_document_constructor(py::handle cls) {
    // The arguments are bound by hand (bind_arguments), so the signature is written out.
    py::options options;
    options.disable_function_signatures();
    def_init(cls, &construct,
             "Document(self, file, password=None, **kwargs) -> None\n\n"
             "Opens the PDF `file` (a path, the PDF's bytes, or None for a new empty PDF), "
             "unlocked\nwith `password` when it needs one; further keyword arguments are "
             "ignored.");
}

void def_page_loop(py::handle cls) {
    def_method(cls, "parse", &parse,
               "Analyses every page in order, appending each to pages (prints \"start parse page "
               "N\").");
}

void def_document_record(py::handle cls) {
    def_method(cls, "json", &document_record,
               "The document record: metadata and the records of the pages.");
    def_readonly_property(cls, "text", &document_text,
                          "The texts of the pages, separated by form feeds.");
    def_classmethod(cls, "load", &load_document, py::arg("json_dict"),
                    "A document of the class called on, over a new empty PDF, with the pages and "
                    "metadata\nof the document record `json_dict` (as Serializable.load_json "
                    "reads it).");
}

}  // namespace tessarik
