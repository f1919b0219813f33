// cv::Mat headers over numpy arrays, so that OpenCV reads and writes the arrays callers hold.
//
//   ArrayMat image(img, "img");            // header over img's own memory when OpenCV can
//                                          //   address it, else over a packed copy
//   NewMask out(rows, cols);               // a new uint8 array and a header over it
//   ink_mask(image.mat(), out.mat);        // the kernel writes into the array
//   self.binary = out.checked_array();     // the array, checked to hold what it wrote
//   self.block_binary = kept_mask(blocks); // a mask the page keeps: only its marks written
//
// OpenCV addresses rows at any positive stride but needs each row's pixels and channels packed
// and aligned in the machine's byte order; a column strip (img[:, l:r]) qualifies, a
// reversed or strided view does not and is read through a copy. Headers are for reading:
// nothing here writes a copy back.
#pragma once

#include <opencv2/core.hpp>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace tessarik {

namespace py = pybind11;

// A read header over a 2-D (one channel) or 3-D (last axis = channels) numpy array of any
// dtype OpenCV has a depth for (bool reads as 8-bit). Other objects and dtypes are a TypeError
// naming `name`.
class ArrayMat {
public:
    ArrayMat(py::handle obj, const char* name);
    const cv::Mat& mat() const { return mat_; }

private:
    py::array array_;  // the caller's array, or the packed copy the header points into
    cv::Mat mat_;
};

// A read header over a 2-D 8-bit mask (uint8 or bool); anything else is a TypeError naming
// `name`.
ArrayMat mask_mat(py::handle obj, const char* name);

// Raises ValueError naming `name` unless m has `size` (the ink mask's rows and columns).
void require_shape(const ArrayMat& m, const cv::Size& size, const char* name);

// A new 2-D uint8 array and a cv::Mat header over it: OpenCV writes its result straight into
// the array that becomes the field.
struct NewMask {
    py::array_t<std::uint8_t> array;
    cv::Mat mat;
    NewMask(int rows, int cols);
    // The array, once checked that the kernel wrote its result into it: one that replaced the
    // header's buffer (a size or type it did not expect) is a fault, not a result. The mask
    // keeps its header over the same memory.
    py::array_t<std::uint8_t> checked_array() const;
};

// A new uint8 array holding an 8-bit mask (CV_8UC1) that outlives the analysis: the page's text
// raster and the masks its tables' windows view. OpenCV writes every cell of its results, so
// the mask is made in a matrix of the analysis's own and only its marked cells are copied into
// zeroed memory (zero_mask, copy_marks): memory pages without a mark take no memory. Its
// values, type and shape are the mask's.
py::array_t<std::uint8_t> kept_mask(const cv::Mat& mask);

// A file-system path (str, bytes or path-like) as the bytes the system takes.
std::string path_bytes(py::handle path);

// Hands an OpenCV image to numpy without copying: the array keeps the Mat's buffer alive.
py::array adopt_mat(cv::Mat image);

}  // namespace tessarik
