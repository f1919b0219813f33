// The bridges from numpy arrays to the kernels: visit_raster for 2-D rasters, visit_profile
// for 1-D profiles.
//
// visit_raster(array, Access::write, [&](auto view) { ... }) checks the array (a 2-D numpy array
// of a supported dtype, writable when asked, aligned) and calls the functor with a
// RasterView<T> over the array's own memory, T matching the dtype. Nothing is copied, so
// writes through the view land in the caller's array, views of views included.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <span>
#include <string>

#include "core/raster.hpp"

namespace tessarik {

namespace py = pybind11;

enum class Access { read, write };

namespace detail {

template <class T, class F>
decltype(auto) call_with_view(const py::array& a, F&& f) {
    const auto itemsize = static_cast<py::ssize_t>(sizeof(T));
    if (a.strides(0) % itemsize != 0 || a.strides(1) % itemsize != 0)
        throw py::value_error("raster strides are not a multiple of its item size");
    T* data = static_cast<T*>(const_cast<void*>(a.data()));
    return f(RasterView<T>(data, a.shape(0), a.shape(1), a.strides(0) / itemsize,
                           a.strides(1) / itemsize));
}

}  // namespace detail

template <class F>
decltype(auto) visit_raster(py::handle obj, Access access, F&& f) {
    if (!py::isinstance<py::array>(obj))
        throw py::type_error(std::string("expected a numpy array, got ") +
                             Py_TYPE(obj.ptr())->tp_name);
    auto a = py::reinterpret_borrow<py::array>(obj);
    if (a.ndim() != 2)
        throw py::value_error("expected a 2-D array, got " + std::to_string(a.ndim()) + "-D");
    if (access == Access::write && !a.writeable())
        throw py::value_error("the array is read-only");
    if (!(a.flags() & py::detail::npy_api::NPY_ARRAY_ALIGNED_))
        throw py::value_error("the array is not aligned");
    if (!a.dtype().attr("isnative").cast<bool>())
        throw py::value_error("the array's byte order is not the machine's");

    const char kind = a.dtype().kind();
    const auto size = a.itemsize();
    // Booleans are read as bytes: a view of other bytes as bool may hold values besides 0 and 1.
    if (kind == 'b') return detail::call_with_view<std::uint8_t>(a, f);
    if (kind == 'i') {
        if (size == 1) return detail::call_with_view<std::int8_t>(a, f);
        if (size == 2) return detail::call_with_view<std::int16_t>(a, f);
        if (size == 4) return detail::call_with_view<std::int32_t>(a, f);
        if (size == 8) return detail::call_with_view<std::int64_t>(a, f);
    }
    if (kind == 'u') {
        if (size == 1) return detail::call_with_view<std::uint8_t>(a, f);
        if (size == 2) return detail::call_with_view<std::uint16_t>(a, f);
        if (size == 4) return detail::call_with_view<std::uint32_t>(a, f);
        if (size == 8) return detail::call_with_view<std::uint64_t>(a, f);
    }
    if (kind == 'f') {
        if (size == 4) return detail::call_with_view<float>(a, f);
        if (size == 8) return detail::call_with_view<double>(a, f);
    }
    throw py::type_error("unsupported raster dtype " + py::str(a.dtype()).cast<std::string>());
}

// A new raster of signed 64-bit integers, rows x cols, all zero. Large ones (page rasters) take
// memory of their own that goes back to the system with them (zero_raster.cpp).
py::array_t<std::int64_t> zero_raster(std::int64_t rows, std::int64_t cols);

// The same for a new 8-bit mask (uint8), rows x cols, all zero: masks a page keeps (its text
// raster on the OCR road) take memory only for the memory pages written into.
py::array_t<std::uint8_t> zero_mask(std::int64_t rows, std::int64_t cols);

// array[y0:y1, x0:x1], a numpy view sharing the array's memory: writes through it land in the
// array. Ranges are clamped as numpy slicing clamps them, and a bound below 0 counts as 0
// (numpy would count it from the far end).
inline py::object window_view(py::handle array, std::int64_t y0, std::int64_t y1, std::int64_t x0,
                              std::int64_t x1) {
    auto from_zero = [](std::int64_t v) { return static_cast<py::ssize_t>(v < 0 ? 0 : v); };
    return array[py::make_tuple(py::slice(from_zero(y0), from_zero(y1), 1),
                                py::slice(from_zero(x0), from_zero(x1), 1))];
}

namespace detail {

template <class V>
using ContiguousArray = py::array_t<V, py::array::c_style | py::array::forcecast>;

}  // namespace detail

// The bridge for 1-D profiles (anything numpy reads as one, lists included): calls f with the
// profile as a contiguous span of int64 for integers, uint64 for unsigned (the types numpy
// sums masks into) and double for floats.
template <class F>
decltype(auto) visit_profile(py::handle shadow, F&& f) {
    py::array a = py::module_::import("numpy").attr("asarray")(shadow);
    if (a.ndim() != 1)
        throw py::value_error("expected a 1-D profile, got " + std::to_string(a.ndim()) + "-D");
    auto call = [&](auto tag) {
        using V = decltype(tag);
        detail::ContiguousArray<V> c(a);
        return f(std::span<const V>(c.data(), static_cast<std::size_t>(c.size())));
    };
    switch (a.dtype().kind()) {
        case 'b':
        case 'i':
            return call(std::int64_t{});
        case 'u':
            return call(std::uint64_t{});
        case 'f':
            return call(double{});
        default:
            throw py::type_error("unsupported profile dtype " +
                                 py::str(a.dtype()).cast<std::string>());
    }
}

}  // namespace tessarik
