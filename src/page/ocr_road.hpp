// The OCR road of a page without a text layer: the page rendered at zoom 3, read by the OCR
// engine, laid out as an image, and the text poured into the elements found.
#pragma once

#include <pybind11/pybind11.h>

namespace tessarik {

namespace py = pybind11;

// Page.parse_ocr(): `page` is the Page (or an object with its handle: getPixmap, height,
// and the fields it writes). Marks the page as read by OCR, sets its `scale` to image rows
// per page unit, then its `meta_list`, `grid` and `binary` from the layout of its render
// (`grid` and `binary` None when the render was split into column strips). Coordinates of
// the elements are pixels of the render. A failing step leaves those three fields as they were.
void parse_ocr(py::handle page);

}  // namespace tessarik
