#include "elements/elements.hpp"
#include "bridges/pillow.hpp"
#include "module/init.hpp"
#include "bridges/pymupdf.hpp"

namespace tessarik {

int Graph::visit_refs(visitproc visit, void* arg) const {
    if (int rc = BaseElement::visit_refs(visit, arg)) return rc;
    Py_VISIT(img_id.ptr());
    return 0;
}

void Graph::clear_refs() {
    BaseElement::clear_refs();
    img_id = py::none();
}

namespace {

// Where a picture's image comes from.
enum class Source {
    nothing,     // no page
    embedded,    // the image stored in the PDF
    scan,        // a region of the page image of an OCR page
    page_region  // a region of the PDF page, rendered
};

Source source_of(const Graph& g) {
    if (g.page.is_none()) return Source::nothing;
    if (is_true(g.img_id)) return Source::embedded;
    return is_true(g.page.attr("is_ocr")) ? Source::scan : Source::page_region;
}

// The embedded image itself when the picture has one, else its page region rendered at the
// page's default zoom. Nothing is cached: the image comes from the open PDF each time.
py::object get_pixmap(const Graph& self) {
    py::object clip;
    switch (source_of(self)) {
        case Source::nothing:
            return py::none();
        case Source::embedded:
            return pymupdf::image_pixmap(self.page.attr("doc"), self.img_id);
        case Source::scan: {
            // Pixels of the zoomed page image back to page units (true division: floats).
            py::object scale = self.page.attr("scale");
            clip = py::make_tuple(self.x.to_python() / scale, self.y.to_python() / scale,
                                  self.r.to_python() / scale, self.b.to_python() / scale);
            break;
        }
        case Source::page_region: {
            // Elements keep the unrotated frame of the page, while the render reads its clip as
            // the page displays it.
            clip = rounded_edges(self.rect_edges());
            py::object own = py::getattr(self.page, "own", py::none());
            if (!own.is_none()) clip = pymupdf::displayed_rect(own, clip);
            break;
        }
    }
    return self.page.attr("getPixmap")(py::arg("clip") = clip);
}

// PNG holds grey and RGB (with or without alpha); anything with more colour components
// (CMYK, DeviceN) is converted to RGB first, in memory, and written as RGBA.
void save_converted_png(py::handle pix, py::handle file_name, py::handle format) {
    py::object rgb = pymupdf::pixmap_to_rgb(pix);
    const char* mode = pymupdf::pixmap_alpha(rgb) ? "RGBA" : "RGB";
    py::object image = pillow::from_samples(mode, pymupdf::pixmap_size(rgb), pymupdf::pixmap_samples(rgb));
    pillow::save_rgba(image, file_name, format);
}

void save(py::handle self_obj, py::handle file_name) {
    require_text(file_name, "file_name");
    const Graph& self = self_obj.cast<const Graph&>();
    if (self.page.is_none()) return;
    py::object ext = file_name.attr("rsplit")(".", 1)[py::int_(-1)];
    if (ext.equal(py::str("jpg"))) ext = py::str("jpeg");
    py::object pix = self_obj.attr("get_pixmap")();
    if (pymupdf::pixmap_components(pix) > 3 && ext.equal(py::str("png"))) {
        save_converted_png(pix, file_name, ext);
        return;
    }
    pymupdf::pixmap_save(pix, file_name, ext);
}

void show(py::handle self_obj) {
    const Graph& self = self_obj.cast<const Graph&>();
    if (self.page.is_none()) return;
    pillow::show_png(pymupdf::pixmap_png(self_obj.attr("get_pixmap")()), self_obj.attr("text"));
}

}  // namespace

bool Graph::renders_turned() const {
    if (source_of(*this) != Source::page_region) return false;
    py::object own = py::getattr(page, "own", py::none());
    return !own.is_none() && pymupdf::quarter_turned(own);
}

void init_graph(py::module_& m) {
    auto cls = bind_element<Graph>(
        m, "Graph", "A picture: an image embedded in the PDF, or a drawn or scanned region.");
    cls.def_readwrite("img_id", &Graph::img_id,
                      "The cross-reference number of the embedded image; None for drawn or OCR "
                      "pictures.");
    def_method(cls, "get_pixmap", &get_pixmap,
               "The picture's image as a PyMuPDF pixmap (the embedded image, else the page "
               "region\nrendered at zoom 3), or None without a page.");
    cls.def("save", &save, py::arg("file_name"),
            "Writes the picture's image to the file `file_name`, in the format of its "
            "extension.");
    def_method(cls, "show", &show,
               "Opens the picture's image in the system image viewer, titled with its text.");
}

}  // namespace tessarik
