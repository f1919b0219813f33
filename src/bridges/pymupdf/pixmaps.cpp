/*
 * Reaches PyMuPDF's Pixmap for page renders and embedded images, and reads or converts them;
 * pixmap_png relies on pixmap_to_rgb for colour spaces PNG cannot hold.
 */
#include "bridges/pymupdf/pixmaps.hpp"

#include "bridges/pymupdf/pymupdf.hpp"

namespace tessarik::pymupdf {

using namespace py::literals;

py::object get_pixmap(py::handle page, py::handle matrix, py::handle clip) {
    return page.attr("get_pixmap")("matrix"_a = matrix, "clip"_a = clip);
}

py::object image_pixmap(py::handle doc, py::handle xref) {
    return module().attr("Pixmap")(doc, xref);
}

py::object pixmap_png(py::handle pix) {
    py::object cs = pix.attr("colorspace");
    if (cs.is_none()) return pix.attr("tobytes")("png");  // an alpha mask: PNG holds it
    const std::string name = py::str(cs.attr("name"));
    // Grey and RGB are written as they are; any other named space takes the RGB copy below.
    if (name == "DeviceGray" || name == "DeviceRGB") return pix.attr("tobytes")("png");
    return pixmap_to_rgb(pix).attr("tobytes")("png");
}

void pixmap_save(py::handle pix, py::handle file_name, py::handle format) {
    pix.attr("save")(file_name, format);
}

long pixmap_components(py::handle pix) {
    py::object cs = pix.attr("colorspace");
    // A pixmap without a colour space (an alpha mask) has no colour components.
    if (cs.is_none()) return 0;
    return cs.attr("n").cast<long>();
}

py::object pixmap_to_rgb(py::handle pix) {
    py::object lib = module();
    return lib.attr("Pixmap")(lib.attr("csRGB"), pix);
}

py::object pixmap_samples(py::handle pix) { return pix.attr("samples"); }

py::object pixmap_size(py::handle pix) {
    return py::make_tuple(pix.attr("width"), pix.attr("height"));
}

bool pixmap_empty(py::handle pix) {
    // Either side at zero or below counts as empty: a 0 by 100 pixmap is empty.
    return pix.attr("width").cast<long>() <= 0 || pix.attr("height").cast<long>() <= 0;
}

// The library's alpha attribute is read through Python's truth test.
bool pixmap_alpha(py::handle pix) { return py::bool_(pix.attr("alpha")); }

}  // namespace tessarik::pymupdf
