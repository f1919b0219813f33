// The layout driver of a page image (layout_parse): pictures taken out first, then every
// column strip analysed on its own, its elements moved into page pixels, the borderless ones
// trimmed where they run into tables or pictures, and the page's element list put in order.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ndarray.hpp"
#include "elements/elements.hpp"
#include "imagelayout/image_layout.hpp"
#include "imagelayout/image_masks.hpp"
#include "imagelayout/layout_elements.hpp"
#include "imagelayout/mat_bridge.hpp"
#include "imagelayout/morphology.hpp"
#include "imagelayout/obstacles.hpp"
#include "imagelayout/pictures.hpp"
#include "tables/table.hpp"

namespace tessarik {

namespace {

// The square by which a frame's rules are widened before they are whitened.
constexpr int kFrameRim = 5;

// array[y0:y1+1, x0:x1+1] = value: both ends included, clamped to the array.
void paint_region(py::handle array, const PictureRegion& r, int value) {
    array.attr("__setitem__")(py::make_tuple(py::slice(r.y0, r.y1 + 1, 1),
                                             py::slice(r.x0, r.x1 + 1, 1)),
                              value);
}

// The page image as the constructor reads it: 8-bit blue-green-red, an alpha channel left
// unread. An image set anew after construction is held to the same, so that one the ink mask
// could not have been made from is refused by name rather than deep inside the image library.
ArrayMat page_image(py::handle img, const cv::Size& mask_size) {
    const ArrayMat image(img, "img");
    const cv::Mat& m = image.mat();
    const auto a = py::reinterpret_borrow<py::array>(img);
    if (a.ndim() != 3 || m.depth() != CV_8U || (m.channels() != 3 && m.channels() != 4))
        throw py::type_error(
            "img must be an 8-bit blue-green-red image (rows x columns x 3, or x 4 with "
            "alpha), got a " +
            std::to_string(a.ndim()) + "-D " + py::str(a.dtype()).cast<std::string>() +
            " array of shape " + py::repr(img.attr("shape")).cast<std::string>());
    require_shape(image, mask_size, "img");
    return image;
}

// Figures are whitened out of the caller's arrays in place; a read-only one is copied first,
// so that a page image the caller lent read-only is still laid out.
void writeable(py::object& array) {
    if (!array.attr("flags").attr("writeable").cast<bool>()) array = array.attr("copy")();
}

// The frames' rules (8-bit 0/1) whitened out of the image and cleared from the ink mask, with
// the pixel or two of a scan's blur beside them that the ink mask leaves out: the strips read
// their own ink from the image, and a faint rim would stand as a rule again.
void take_out_frames(ImageLayout& lay, const cv::Mat& frames) {
    cv::Mat wide;
    element_dilate(frames, wide, kFrameRim, kFrameRim);
    // The rims' pixels by their rows and columns: a frame is thin, and a mask of the whole
    // page would have numpy walk every pixel of it.
    std::vector<cv::Point> points;
    cv::findNonZero(wide, points);
    py::array_t<std::int64_t> ys(static_cast<py::ssize_t>(points.size()));
    py::array_t<std::int64_t> xs(static_cast<py::ssize_t>(points.size()));
    auto y = ys.mutable_unchecked<1>();
    auto x = xs.mutable_unchecked<1>();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto k = static_cast<py::ssize_t>(i);
        y(k) = points[i].y;
        x(k) = points[i].x;
    }
    const py::tuple where = py::make_tuple(ys, xs);
    lay.img.attr("__setitem__")(where, 255);
    lay.binary.attr("__setitem__")(where, 0);
}

// The picture elements, each region whitened out of the image and cleared from the ink mask
// so that no later step sees ink there; the frames around text, the page's decoration, taken
// out likewise so that the text inside reads as the page around it. The image tells solid
// dark areas from rules, pixel for pixel of the mask.
std::vector<py::object> take_out_figures(ImageLayout& lay) {
    std::vector<py::object> pictures;
    Figures figures;
    {
        const ArrayMat ink = mask_mat(lay.binary, "binary");
        const ArrayMat image = page_image(lay.img, ink.mat().size());
        figures = find_figures(ink.mat(), image.mat());
    }
    const bool framed = !figures.frames.empty() && cv::countNonZero(figures.frames) > 0;
    if (framed || !figures.pictures.empty()) {
        writeable(lay.img);
        writeable(lay.binary);
    }
    if (framed) take_out_frames(lay, figures.frames);
    for (const PictureRegion& r : figures.pictures) {
        pictures.push_back(py::cast(std::make_unique<Graph>(
            lay.page, py::list(), py::make_tuple(r.x0, r.y0, r.x1, r.y1))));
        paint_region(lay.img, r, 255);
        paint_region(lay.binary, r, 0);
    }
    return pictures;
}

void shift_right(Box& box, std::int64_t offset) {
    box.x = box.x + Num::integer(offset);
    box.r = box.r + Num::integer(offset);
}

// Ruled tables are cleared from the text-block copy (line-like ones stay), so that the
// borderless layout does not see their text again; with them what the mask smeared of their
// ink past their rectangle: the edges of a scan's thick rules, which the rule masks leave in
// the ink, would stand as columns of text beside the table.
void clear_ruled_tables(py::handle text_copy, const py::list& tables) {
    visit_raster(text_copy, Access::write, [&](auto text) {
        using T = typename decltype(text)::value_type;
        for (py::handle t : tables) {
            const Table& table = t.cast<const Table&>();
            if (table.is_line()) continue;
            const TableRect r = pixel_rect(table);
            text.fill(r.y - kTextSpillRows, r.x - kTextSpillColumns, r.b + 1 + kTextSpillRows,
                      r.r + 1 + kTextSpillColumns, T(0));
        }
    });
}

// Whether the strip's text-block copy (tables cleared) holds text in the element's columns
// below the obstacle and none above it. Edges are page pixels; the copy's columns begin at the
// strip's `offset`.
bool text_only_below(py::handle text_copy, const Edges& e, const Edges& o, std::int64_t offset) {
    auto pixel = [](double v) { return static_cast<std::ptrdiff_t>(std::floor(v)); };
    const std::ptrdiff_t x0 = pixel(e.x) - offset, x1 = pixel(std::ceil(e.r)) - offset + 1;
    return visit_raster(text_copy, Access::read, [&](auto text) {
        const bool above = text.window(pixel(e.y), x0, pixel(o.y), x1).any_set();
        return !above && text.window(pixel(o.b) + 1, x0, pixel(std::ceil(e.b)) + 1, x1).any_set();
    });
}

// Trims a borderless element against the obstacles, in order; a borderless table whose top
// or bottom moved takes its windows again from the same masks, so that their origin stays
// at its top-left corner. `text_copy` is the strip's text-block copy, which tells which side
// of an obstacle the element reaching over it keeps. Returns whether the element keeps any
// rows: one that lay wholly within an obstacle's rows comes out with its bottom above its top,
// holds no text and is no element of the page.
bool trim(py::handle element, const std::vector<py::object>& obstacles, py::handle grid,
          const std::optional<std::vector<CellBox>>& drawn, py::handle working,
          py::handle text_copy, std::int64_t offset) {
    Box& e = element.cast<Box&>();
    Edges edges{e.x.value(), e.y.value(), e.r.value(), e.b.value()};
    bool moved = false;
    for (const py::object& o : obstacles) {
        const Box& ob = o.cast<const Box&>();
        if (ob.is_line()) continue;
        const Edges oe{ob.x.value(), ob.y.value(), ob.r.value(), ob.b.value()};
        const auto only_below = [&] { return text_only_below(text_copy, edges, oe, offset); };
        switch (trim_against(edges, oe, only_below)) {
            case Trimmed::top:
                e.y = Num::real(edges.y);
                moved = true;
                break;
            case Trimmed::bottom:
                e.b = Num::real(edges.b);
                moved = true;
                break;
            case Trimmed::none:
                break;
        }
    }
    if (edges.b < edges.y) return false;
    if (!moved || !py::isinstance<Table>(element)) return true;
    Table& t = element.cast<Table&>();
    const TableRect rows = pixel_rect(t);
    const std::int64_t width = visit_raster(grid, Access::read, [](auto g) {
        return static_cast<std::int64_t>(g.cols());
    });
    const TableRect window{0, rows.y, width - 1, rows.b};
    t.grid = mask_window(grid, window);
    t.drawn_rules = drawn_window(drawn, window);
    t.binary = mask_window(working, window);
    return true;
}

}  // namespace

void ImageLayout::layout_parse(py::handle self) {
    const std::vector<py::object> pictures = take_out_figures(*this);
    py::list elements;
    for (const py::object& g : pictures) elements.append(g);

    std::int64_t offset = 0;
    for (py::handle strip_obj : split_columns(self, binary)) {
        ImageLayout& strip = strip_obj.cast<ImageLayout&>();
        strip.recognize_row();
        strip.recognize_column();
        strip.recognize_table();
        const py::list tables = strip.find_tables();

        const py::object text_copy = strip.block_binary.attr("copy")();
        clear_ruled_tables(text_copy, tables);
        py::list strip_elements;
        std::vector<py::object> obstacles;
        for (py::handle t : tables) {
            shift_right(t.cast<Box&>(), offset);
            strip_elements.append(t);
            obstacles.push_back(py::reinterpret_borrow<py::object>(t));
        }
        obstacles.insert(obstacles.end(), pictures.begin(), pictures.end());

        const Borderless borderless = strip.layout_no_line(text_copy);
        for (py::handle e : borderless.elements) {
            shift_right(e.cast<Box&>(), offset);
            for (py::handle line : e.cast<const BaseElement&>().lines)
                shift_right(line.cast<Box&>(), offset);
            if (trim(e, obstacles, strip.grid, strip.drawn_rules, borderless.working, text_copy,
                     offset))
                strip_elements.append(e);
        }
        for (py::handle e : strip_elements) elements.append(e);
        if (offset == 0) sort_top_down(elements);
        offset += strip.cols;
    }
    meta_list = elements;
}

}  // namespace tessarik
