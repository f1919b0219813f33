/*
 * Lends numpy arrays to OpenCV and OpenCV results back to numpy. ArrayMat checks an array's rank,
 * size, dtype and channels, then lays a cv::Mat header over its data, or over a packed
 * native-order copy when OpenCV cannot step through it as it stands. mask_mat and require_shape
 * add the checks for an 8-bit ink mask and for the mask's shape. NewMask and kept_mask make fresh
 * uint8 arrays for kernels to fill, and adopt_mat hands a Mat's own buffer to numpy without
 * copying it.
 */
#include "imagelayout/mat_bridge.hpp"

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ndarray.hpp"
#include "imagelayout/image_masks.hpp"

namespace tessarik {

namespace {

std::string dtype_name(const py::array& a) { return py::str(a.dtype()).cast<std::string>(); }

// OpenCV's depth for a numpy dtype, or -1 when OpenCV has none (64-bit integers, complex, ...).
int cv_depth(const py::array& a) {
    // A boolean array maps to CV_8U because numpy stores each bool in one byte.
    const char kind = a.dtype().kind();
    const auto size = a.itemsize();
    if (kind == 'b' || (kind == 'u' && size == 1)) return CV_8U;
    if (kind == 'i' && size == 1) return CV_8S;
    if (kind == 'u' && size == 2) return CV_16U;
    if (kind == 'i' && size == 2) return CV_16S;
    if (kind == 'i' && size == 4) return CV_32S;
    if (kind == 'f' && size == 2) return CV_16F;
    if (kind == 'f' && size == 4) return CV_32F;
    if (kind == 'f' && size == 8) return CV_64F;
    return -1;
}

// Whether OpenCV can address the array in place: aligned native values, pixels and channels
// packed within a row, rows at a positive stride. A stride along an axis of length 1 is never
// used, whatever it holds.
bool addressable(const py::array& a, py::ssize_t channels) {
    // A misaligned or byte-swapped array fails here and is copied by the constructor instead of
    // being read in place.
    if (!(a.flags() & py::detail::npy_api::NPY_ARRAY_ALIGNED_)) return false;
    if (!a.dtype().attr("isnative").cast<bool>()) return false;
    const py::ssize_t item = a.itemsize();
    const py::ssize_t rows = a.shape(0), cols = a.shape(1);
    if (a.ndim() == 3 && channels > 1 && a.strides(2) != item) return false;
    const py::ssize_t pixel = item * channels;
    // Reversed or gapped columns fail this test, as does a channel axis that is not innermost.
    if (cols > 1 && a.strides(1) != pixel) return false;
    // A row stride may exceed the packed width, which keeps row padding in place, but it must be a
    // whole number of values. For example, 100 columns of 3-channel uint8 need a stride of at
    // least 300, and this test also refuses negative strides.
    return rows <= 1 || (a.strides(0) >= pixel * cols && a.strides(0) % item == 0);
}

}  // namespace

ArrayMat::ArrayMat(py::handle obj, const char* name) {
    if (!py::isinstance<py::array>(obj))
        throw py::type_error(std::string(name) + " must be a numpy array, got " +
                             Py_TYPE(obj.ptr())->tp_name);
    array_ = py::reinterpret_borrow<py::array>(obj);
    if (array_.ndim() != 2 && array_.ndim() != 3)
        throw py::value_error(std::string(name) + " must be a 2-D or 3-D array, got " +
                              std::to_string(array_.ndim()) + "-D");
    // OpenCV counts rows and columns in int; checked before a packed copy is made of a view.
    for (const int axis : {0, 1})
        if (array_.shape(axis) > std::numeric_limits<int>::max())
            throw py::value_error(std::string(name) + " has " + std::to_string(array_.shape(axis)) +
                                  (axis == 0 ? " rows" : " columns") +
                                  "; the image library takes at most " +
                                  std::to_string(std::numeric_limits<int>::max()));
    const int depth = cv_depth(array_);
    if (depth < 0)
        throw py::type_error(std::string(name) + " has dtype " + dtype_name(array_) +
                             ", which the image library cannot read");
    const py::ssize_t channels = array_.ndim() == 3 ? array_.shape(2) : 1;
    if (channels < 1 || channels > CV_CN_MAX)
        throw py::value_error(std::string(name) + " has " + std::to_string(channels) +
                              " channels; the image library takes 1 to " +
                              std::to_string(CV_CN_MAX));
    // From here on array_ holds the copy, so anything written through mat_ lands in the copy and
    // never reaches obj.
    if (!addressable(array_, channels)) {
        py::object np = py::module_::import("numpy");
        py::object native = array_.dtype().attr("newbyteorder")("=");
        array_ = np.attr("ascontiguousarray")(array_, py::arg("dtype") = native);
    }
    // These narrowings cannot overflow because both axes were checked against int's range above.
    const int rows = static_cast<int>(array_.shape(0)), cols = static_cast<int>(array_.shape(1));
    const auto packed_row = static_cast<std::size_t>(cols * channels * array_.itemsize());
    // A single row's stride is never read, whatever it holds, so the packed width is used as the
    // step instead.
    const std::size_t step = rows > 1 ? static_cast<std::size_t>(array_.strides(0)) : packed_row;
    // An empty array gets a Mat of its own, so no header is built over a data pointer that
    // addresses nothing.
    if (rows > 0 && cols > 0)
        mat_ = cv::Mat(rows, cols, CV_MAKETYPE(depth, static_cast<int>(channels)),
                       const_cast<void*>(array_.data()), step);
    else
        mat_ = cv::Mat(rows, cols, CV_MAKETYPE(depth, static_cast<int>(channels)));
}

ArrayMat mask_mat(py::handle obj, const char* name) {
    ArrayMat m(obj, name);
    // A 3-D array with one channel passes the Mat checks, so the array's rank is tested as well.
    if (m.mat().channels() != 1 || m.mat().depth() != CV_8U ||
        py::reinterpret_borrow<py::array>(obj).ndim() != 2) {
        auto a = py::reinterpret_borrow<py::array>(obj);
        throw py::type_error(std::string(name) + " must be a 2-D uint8 mask, got a " +
                             std::to_string(a.ndim()) + "-D " + dtype_name(a) + " array");
    }
    return m;
}

void require_shape(const ArrayMat& m, const cv::Size& size, const char* name) {
    if (m.mat().size() != size)
        throw py::value_error(std::string(name) + " must have the ink mask's shape (" +
                              std::to_string(size.height) + ", " + std::to_string(size.width) +
                              "), got (" + std::to_string(m.mat().rows) + ", " +
                              std::to_string(m.mat().cols) + ")");
}

NewMask::NewMask(int rows, int cols) : array({rows, cols}) {
    // The Mat shares the numpy array's buffer, so a kernel that writes into it fills the array
    // directly.
    mat = rows > 0 && cols > 0 ? cv::Mat(rows, cols, CV_8UC1, array.mutable_data())
                               : cv::Mat(rows, cols, CV_8UC1);
}

py::array_t<std::uint8_t> NewMask::checked_array() const {
    // OpenCV reallocates a destination whose size or type does not match. If that happened, the
    // results sit in another buffer and the array would come back unwritten.
    if (array.size() > 0 && (mat.data != array.data() || mat.rows != array.shape(0) ||
                             mat.cols != array.shape(1) || mat.type() != CV_8UC1))
        throw std::logic_error("an image kernel wrote its mask somewhere else");
    return array;
}

py::array_t<std::uint8_t> kept_mask(const cv::Mat& mask) {
    py::array_t<std::uint8_t> kept = zero_mask(mask.rows, mask.cols);
    if (kept.size() > 0)
        copy_marks(mask, RasterView<std::uint8_t>(kept.mutable_data(), mask.rows, mask.cols));
    return kept;
}

std::string path_bytes(py::handle path) {
    // os.fsencode takes str, bytes or path-like objects and yields the bytes handed to the image
    // library.
    return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

py::array adopt_mat(cv::Mat image) {
    // The Mat is moved to the heap so its reference to the pixel buffer outlives this call. The
    // capsule deletes it when numpy frees the array.
    auto* owner = new cv::Mat(std::move(image));
    py::capsule keep(owner, [](void* p) { delete static_cast<cv::Mat*>(p); });
    const auto item = static_cast<py::ssize_t>(owner->elemSize1());
    std::vector<py::ssize_t> shape{owner->rows, owner->cols};
    // Rows step by the Mat's row step, pixels by their full size, and channels, when there are
    // several, by one value.
    std::vector<py::ssize_t> strides{static_cast<py::ssize_t>(owner->step[0]),
                                     static_cast<py::ssize_t>(owner->elemSize())};
    if (owner->channels() > 1) {
        shape.push_back(owner->channels());
        strides.push_back(item);
    }
    CV_Assert(owner->depth() == CV_8U);
    return py::array(py::dtype::of<std::uint8_t>(), shape, strides, owner->data, keep);
}

}  // namespace tessarik
