// Renders and images as PyMuPDF's pixmaps, and what is read of them.
#pragma once

#include <pybind11/pybind11.h>

namespace tessarik::pymupdf {

namespace py = pybind11;

py::object get_pixmap(py::handle page, py::handle matrix, py::handle clip);
py::object image_pixmap(py::handle doc, py::handle xref);  // an embedded image by xref
// PNG bytes. PNG holds grey and RGB only (with or without alpha): a pixmap in any other colour
// space (CMYK, Lab, separations, ICC-based ones) is converted to RGB first, keeping its alpha.
py::object pixmap_png(py::handle pix);
void pixmap_save(py::handle pix, py::handle file_name, py::handle format);
// Colour components of the pixmap's colour space, alpha excluded; 0 without a colour space.
long pixmap_components(py::handle pix);
// A copy of the pixmap in RGB, keeping its alpha channel.
py::object pixmap_to_rgb(py::handle pix);
// Whether the pixmap holds no pixel (a render clipped to a region outside the page).
bool pixmap_empty(py::handle pix);
// Raw samples and their layout, for handing the pixels to the image library.
py::object pixmap_samples(py::handle pix);
py::object pixmap_size(py::handle pix);  // (width, height)
bool pixmap_alpha(py::handle pix);

}  // namespace tessarik::pymupdf
