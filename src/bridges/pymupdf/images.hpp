// A page's embedded images through PyMuPDF: the list of them and where each is drawn, images
// the library cannot decode included.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/quarter_turn.hpp"

namespace tessarik::pymupdf {

namespace py = pybind11;

// The page's images: items whose first entry is the image's cross-reference number.
py::object image_list(py::handle page);
// The rectangles where the image with cross-reference number `xref` is drawn on the page, in
// drawing order; empty when it is listed but never drawn.
py::object image_rects(py::handle page, py::handle xref);
// Where each of the given images is drawn on the page, one entry per cross-reference number in
// the order given: the rectangles (x0, y0, x1, y1), turned by `turn`, and why the library
// cannot decode the image, if it cannot. The library finds an image at every place where an
// image with the same pixels is drawn (image_rects); here each place goes to the first of the
// images found there only, so that two objects with equal pixels make one picture per place
// while different images drawn at one rectangle keep a picture each. Found from one text page
// of the page's images, decoding an image only where its pixels must be compared. Page objects
// other than the library's own are searched one image at a time, and there a rectangle an
// earlier image took is not given again.
// An image the library cannot load (a width of 0, JPX data without its header) is drawn
// nowhere by it: its places are found on a copy of the page where a decodable stand-in takes
// its place. One that loads but whose pixels cannot be decoded is found where it is drawn, its
// pixels equal to no other image's, and is reported when its pixels had to be compared.
struct ImagePlaces {
    std::vector<std::array<double, 4>> rects;
    std::optional<std::string> undecodable;  // the library's message
};
std::vector<ImagePlaces> image_rects_by_xref(py::handle page, const std::vector<py::object>& xrefs,
                                             const QuarterTurn& turn);
// The rectangles of every placement of the page's images (those of an image the library
// cannot load found as image_rects_by_xref finds them).
py::list image_rects(py::handle page);

}  // namespace tessarik::pymupdf
