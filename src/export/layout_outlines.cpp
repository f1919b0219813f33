// Document.save_layout: the outlines of the PDF library's raw layout drawn into every page,
// then the PDF saved under a new name.
#include "bridges/pymupdf/drawings.hpp"
#include "bridges/pymupdf/images.hpp"
#include "bridges/pymupdf/pymupdf.hpp"
#include "bridges/pymupdf/text.hpp"
#include "core/python_protocols.hpp"
#include "export/document.hpp"

namespace tessarik {

namespace {

using py::arg;

// Outlines on each page: the page (no colour: the library's default), text blocks in
// yellow, image blocks, drawings and image placements in red. Everything the library reports
// is already in the frame the shape draws in, crop box included, so nothing is moved.
void outline_page(py::handle page) {
    py::object shape = pymupdf::page_shape(page);
    py::tuple red = py::make_tuple(1, 0, 0), yellow = py::make_tuple(1, 1, 0);
    py::int_ width(2);
    pymupdf::draw_rect(shape, pymupdf::page_frame(page));
    pymupdf::finish_colour(shape, py::none(), py::none());
    for (py::handle block : pymupdf::text_blocks(page)) {
        pymupdf::draw_rect(shape, pymupdf::rect(block[py::slice(0, 4, 1)]));
        const bool image = py::int_(block[py::int_(-1)]).equal(py::int_(1));
        pymupdf::finish(shape, width, image ? red : yellow, py::none());
    }
    py::list marked = pymupdf::drawing_rects(page);
    for (py::handle r : pymupdf::image_rects(page)) marked.append(r);
    for (py::handle r : marked) {
        pymupdf::draw_rect(shape, pymupdf::integer_rect(r));
        pymupdf::finish(shape, width, red, py::none());
    }
    pymupdf::commit(shape);
}

void save_layout(py::handle self, py::handle layout_path) {
    const py::object path = required_path_text(layout_path, "layout_path");
    for (py::handle page : self) outline_page(page);
    self.attr("save")(path, arg("garbage") = 4, arg("deflate") = true, arg("clean") = true);
}

}  // namespace

void def_save_layout(py::handle cls) {
    def_method(cls, "save_layout", &save_layout, arg("layout_path"),
               "Draws the outlines of PyMuPDF's raw layout (text blocks, images, drawings) into "
               "the\npages and saves the PDF to `layout_path`.");
}

}  // namespace tessarik
