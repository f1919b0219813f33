#include "page/ocr_road.hpp"

#include <span>

#include "bridges/pymupdf.hpp"
#include "imagelayout/image_files.hpp"
#include "imagelayout/image_layout.hpp"
#include "imagelayout/mat_bridge.hpp"
#include "imagelayout/text_boxes.hpp"

namespace tessarik {

namespace {

// The page rendered at the default zoom, decoded into an image array (blue-green-red).
py::array render(py::handle page) {
    py::bytes png = pymupdf::pixmap_png(page.attr("getPixmap")());
    const std::string_view data = png;
    return adopt_mat(decode_image(std::span(reinterpret_cast<const unsigned char*>(data.data()),
                                            data.size())));
}

}  // namespace

void parse_ocr(py::handle page) {
    // The page's contents become pixels of its render: its pictures render their region
    // through `scale`, and its tables vote their separators as on scanned text.
    page.attr("is_ocr") = py::bool_(true);
    const py::array img = render(page);
    // Read before the layout whitens the pictures out of the image.
    const py::list boxs = get_text_boxs(img);
    py::object op = py::type::of<ImageLayout>()(py::none(), img, page);
    ImageLayout& layout = op.cast<ImageLayout&>();
    layout.layout_parse(op);
    layout.fill_boxs(boxs);
    page.attr("meta_list") = layout.meta_list;
    page.attr("grid") = layout.grid;
    page.attr("binary") = layout.block_binary;
}

}  // namespace tessarik
