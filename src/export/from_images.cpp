// Document.load_from_images: a new PDF with one page per image, each page the size of its
// image and showing it, left unparsed. Its pages have no text layer, so parsing sends them
// down the OCR road.
#include "bridges/pymupdf/document.hpp"
#include "bridges/pymupdf/pymupdf.hpp"
#include "core/python_protocols.hpp"
#include "export/document.hpp"

namespace tessarik {

namespace {

// Closes a document the library opened for this call, on every way out.
class ClosingDocument {
public:
    explicit ClosingDocument(py::object doc) : doc_(std::move(doc)) {}
    ClosingDocument(const ClosingDocument&) = delete;
    ClosingDocument& operator=(const ClosingDocument&) = delete;
    ~ClosingDocument() {
        if (!doc_) return;
        // A failure while closing must not hide the error that is already on its way.
        py::error_scope keep_pending_error;
        try {
            pymupdf::close(doc_);
        } catch (...) {
        }
    }
    const py::object& get() const { return doc_; }
    // Closes now, letting a failure of the close itself pass.
    void close() {
        py::object doc = std::move(doc_);
        pymupdf::close(doc);
    }

private:
    py::object doc_;
};

// Adds one page showing the image at `path` to `doc`, a document of class `cls`.
void add_image_page(py::handle cls, py::handle doc, py::handle path) {
    ClosingDocument image(pymupdf::open_document(path));
    const py::object rect = pymupdf::first_page_rect(image.get());
    ClosingDocument one_page(cls(pymupdf::convert_to_pdf(image.get())));
    image.close();
    py::object page = doc.attr("newPage")(py::arg("width") = pymupdf::rect_width(rect),
                                          py::arg("height") = pymupdf::rect_height(rect));
    pymupdf::show_pdf_page(page, rect, one_page.get(), py::int_(0));
    one_page.close();
}

py::object load_from_images(py::handle cls, py::handle imgs) {
    require_list(imgs, "imgs");
    py::object doc = cls(py::none());
    if (imgs.is_none()) throw py::type_error("'NoneType' object is not iterable");
    // A snapshot, so that the pages follow the list as it was passed.
    const py::list paths = py::reinterpret_steal<py::list>(PySequence_List(imgs.ptr()));
    if (!paths) throw py::error_already_set();
    for (py::handle path : paths) add_image_page(cls, doc, path_text(path));
    return doc;
}

}  // namespace

void def_load_from_images(py::handle cls) {
    def_classmethod(cls, "load_from_images", &load_from_images, py::arg("imgs"),
                    "A new unparsed document of the class called on, with one page the size of "
                    "each image\nof the image paths `imgs`; parsing reads every page by OCR.");
}

}  // namespace tessarik
