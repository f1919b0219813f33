#include "page/ocr_road.hpp"

#include <optional>
#include <span>

#include "bridges/pymupdf/pixmaps.hpp"
#include "core/raster.hpp"
#include "imagelayout/image_files.hpp"
#include "imagelayout/image_layout.hpp"
#include "imagelayout/mat_bridge.hpp"
#include "imagelayout/text_boxes.hpp"
#include "page/page.hpp"
#include "tables/table.hpp"

namespace tessarik {

namespace {

// The page rendered at the default zoom, decoded into an image array (blue-green-red).
py::array render(py::handle page) {
    py::bytes png = pymupdf::pixmap_png(page.attr("getPixmap")());
    const std::string_view data = png;
    return adopt_mat(decode_image(std::span(reinterpret_cast<const unsigned char*>(data.data()),
                                            data.size())));
}

// Whether a table among the elements has a text window onto `mask` (and may write into it).
bool viewed_by_a_table(py::handle elements, py::handle mask) {
    py::object may_share = py::module_::import("numpy").attr("may_share_memory");
    for (py::handle e : elements) {
        if (!py::isinstance<Table>(e)) continue;
        const py::object& window = e.cast<const Table&>().binary;
        if (py::isinstance<py::array>(window) && may_share(window, mask).cast<bool>()) return true;
    }
    return false;
}

// The text-block mask as its runs of marked cells, when the mask is an array of the kind
// painting it again makes (zero_mask: 8-bit, packed rows, writable) and its runs take less
// memory than its cells.
std::optional<MarkedRaster> text_runs(py::handle mask) {
    if (!py::isinstance<py::array_t<std::uint8_t>>(mask)) return std::nullopt;
    const auto a = py::reinterpret_borrow<py::array>(mask);
    constexpr int kPacked = py::detail::npy_api::NPY_ARRAY_C_CONTIGUOUS_ |
                            py::detail::npy_api::NPY_ARRAY_ALIGNED_ |
                            py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    if (a.ndim() != 2 || (a.flags() & kPacked) != kPacked) return std::nullopt;
    // From this many runs on they take as much memory as the cells: counting stops there.
    const auto cells_bytes = static_cast<std::size_t>(a.nbytes());
    const std::size_t too_many = (cells_bytes + sizeof(MarkedCells) - 1) / sizeof(MarkedCells);
    MarkedRaster raster{CellType::uint8, a.shape(0), a.shape(1), {}};
    raster.marks = marked_runs(RasterView<const std::uint8_t>(
                                   static_cast<const std::uint8_t*>(a.data()), raster.rows,
                                   raster.cols),
                               too_many);
    if (raster.marks.size() >= too_many) return std::nullopt;
    return raster;
}

// The page's text raster. A page of text has most of its memory pages in the text-block mask:
// unless a table's text window views the mask, the page keeps its runs instead and paints them
// when the raster is first read (Page::binary) into an array of the mask's values and form.
void keep_text_raster(py::handle page, const py::object& mask, py::handle elements) {
    if (py::isinstance<Page>(page) && !mask.is_none() && !viewed_by_a_table(elements, mask)) {
        if (std::optional<MarkedRaster> runs = text_runs(mask)) {
            page.cast<Page&>().defer_binary(std::move(*runs));
            return;
        }
    }
    page.attr("binary") = mask;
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
    keep_text_raster(page, layout.block_binary, layout.meta_list);
}

}  // namespace tessarik
