#include "elements/elements.hpp"

#include <optional>

#include "bridges/pillow.hpp"
#include "bridges/pymupdf/pixmaps.hpp"
#include "bridges/pymupdf/pymupdf.hpp"
#include "elements/page_reading.hpp"
#include "module/init.hpp"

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

// The PDF library's page of the picture's page, or None.
py::object pdf_page(const Graph& g) { return py::getattr(g.page, "own", py::none()); }

// The turn from the unrotated frame of the picture's rectangle to the frame its image stands
// in. A drawn picture renders as the page is displayed; an embedded image is shown as the page
// was analysed (displayed where its text reads along the displayed page, else unrotated), the
// frame the exports give the page's other elements in.
QuarterTurn image_frame(const Graph& g) {
    switch (source_of(g)) {
        case Source::page_region: {
            py::object own = pdf_page(g);
            return own.is_none() ? QuarterTurn{} : pymupdf::page_turn(own);
        }
        case Source::embedded:
            return analysed_turn(g.page);
        case Source::nothing:
        case Source::scan:
            break;
    }
    return {};
}

// The picture's region of the page, rendered at zoom 3: by the page's default transform, as
// the page displays it, or (`frame`) as the region stands in that turn of the unrotated page.
py::object region_pixmap(const Graph& self, const std::optional<QuarterTurn>& frame) {
    if (is_true(self.page.attr("is_ocr"))) {
        // Pixels of the zoomed page image back to page units (true division: floats).
        py::object scale = self.page.attr("scale");
        return self.page.attr("getPixmap")(
            py::arg("clip") = py::make_tuple(
                self.x.to_python() / scale, self.y.to_python() / scale,
                self.r.to_python() / scale, self.b.to_python() / scale));
    }
    // Elements keep the unrotated frame of the page, while the render reads its clip as the
    // page displays it.
    py::object clip = rounded_edges(self.rect_edges());
    py::object own = pdf_page(self);
    if (own.is_none()) return self.page.attr("getPixmap")(py::arg("clip") = clip);
    clip = pymupdf::displayed_rect(own, clip);
    if (frame) {
        py::object matrix = pymupdf::zoom3_matrix_in(own, *frame);
        return self.page.attr("getPixmap")(py::arg("matrix") = matrix, py::arg("clip") = clip);
    }
    return self.page.attr("getPixmap")(py::arg("clip") = clip);
}

// The embedded image. One that the PDF library cannot decode does not cost the document its
// exports: the picture shows the page rendered at its place instead, standing as the image is
// shown (image_frame; the library draws nothing there, so the render holds what lies around
// and over the image), or nothing when that render fails too.
py::object embedded_pixmap(const Graph& self) {
    std::string reason;
    try {
        return pymupdf::image_pixmap(self.page.attr("doc"), self.img_id);
    } catch (py::error_already_set& e) {
        if (!pymupdf::is_library_error(e)) throw;
        reason = py::str(e.value());
    }
    py::object pix = py::none();
    std::string outcome = "the picture shows the page rendered at its place";
    try {
        pix = region_pixmap(self, image_frame(self));
    } catch (py::error_already_set& e) {
        if (!pymupdf::is_library_error(e)) throw;
        outcome = "the page cannot be rendered at its place either (" +
                  py::str(e.value()).cast<std::string>() + "): the picture has no image";
    }
    warn_undecodable_image(self.page, self.img_id, reason, outcome);
    return pix;
}

// The embedded image itself when the picture has one, else its page region rendered at the
// page's default zoom; None without a page. Nothing is cached: the image comes from the open
// PDF each time.
py::object get_pixmap(const Graph& self) {
    switch (source_of(self)) {
        case Source::nothing:
            return py::none();
        case Source::embedded:
            return embedded_pixmap(self);
        case Source::scan:
        case Source::page_region:
            break;
    }
    return region_pixmap(self, std::nullopt);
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
    const py::object path = required_path_text(file_name, "file_name");
    const Graph& self = self_obj.cast<const Graph&>();
    if (self.page.is_none()) return;
    py::object ext = path.attr("rsplit")(".", 1)[py::int_(-1)];
    if (ext.equal(py::str("jpg"))) ext = py::str("jpeg");
    py::object pix = self_obj.attr("get_pixmap")();
    if (pix.is_none()) return;  // an embedded image that can be neither decoded nor rendered
    if (pymupdf::pixmap_components(pix) > 3 && ext.equal(py::str("png"))) {
        save_converted_png(pix, path, ext);
        return;
    }
    pymupdf::pixmap_save(pix, path, ext);
}

void show(py::handle self_obj) {
    const Graph& self = self_obj.cast<const Graph&>();
    if (self.page.is_none()) return;
    py::object pix = self_obj.attr("get_pixmap")();
    if (pix.is_none()) return;  // an embedded image that can be neither decoded nor rendered
    pillow::show_png(pymupdf::pixmap_png(pix), self_obj.attr("text"));
}

}  // namespace

void warn_undecodable_image(py::handle page, py::handle xref, const std::string& reason,
                            const std::string& outcome) {
    const std::string index = py::str(py::getattr(page, "index", py::none()));
    const std::string number = py::str(xref);
    const std::string message = "page " + index + ": PyMuPDF cannot decode the embedded image " +
                                number + " (" + reason + "); " + outcome;
    if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), 1) != 0) throw py::error_already_set();
}

bool Graph::renders_turned() const { return image_frame(*this).swap; }

void init_graph(py::module_& m) {
    auto cls = bind_element<Graph>(
        m, "Graph", "A picture: an image embedded in the PDF, or a drawn or scanned region.");
    cls.def_readwrite("img_id", &Graph::img_id,
                      "The cross-reference number of the embedded image; None for drawn or OCR "
                      "pictures.");
    def_method(cls, "get_pixmap", &get_pixmap,
               "The picture's image as a PyMuPDF pixmap (the embedded image, else the page "
               "region\nrendered at zoom 3), or None without a page. An embedded image that "
               "PyMuPDF cannot\ndecode gives the page rendered at its place (None when that "
               "fails too), with a\nUserWarning naming the page.");
    cls.def("save", &save, py::arg("file_name"),
            "Writes the picture's image to the file `file_name`, in the format of its "
            "extension.");
    def_method(cls, "show", &show,
               "Opens the picture's image in the system image viewer, titled with its text.");
}

}  // namespace tessarik
