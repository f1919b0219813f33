// Views of a page for a person at work on it: the render in the image viewer or in a PNG
// file, and a rectangle drawn into the PDF page. Both renders use the page's own getPixmap
// with its defaults: the whole page at zoom 3.
#include "bridges/pillow.hpp"
#include "bridges/pymupdf/drawings.hpp"
#include "bridges/pymupdf/pixmaps.hpp"
#include "bridges/pymupdf/pymupdf.hpp"
#include "core/python_protocols.hpp"
#include "page/page.hpp"

namespace tessarik {

void show_page(py::handle self) {
    py::object png = pymupdf::pixmap_png(self.attr("getPixmap")());
    pillow::show_png(png, py::str(self.cast<const Page&>().index));
}

void save_page(py::handle self, py::handle file_name) {
    const py::object path = required_path_text(file_name, "file_name");
    pymupdf::pixmap_save(self.attr("getPixmap")(), path, py::str("png"));
}

void draw_rect(py::handle self, py::handle rect, py::handle color, py::handle fill) {
    py::object shape = pymupdf::page_shape(self.cast<const Page&>().own);
    pymupdf::draw_rect(shape, pymupdf::rect(rect));
    pymupdf::finish(shape, py::int_(1), color, fill);
    pymupdf::commit(shape);
}

}  // namespace tessarik
