// RasterView: a non-owning 2-D view over integer pixels, the common currency of the kernels.
//
// Kernels never own or copy a raster: the binding layer hands them a view onto the memory of
// the numpy array the caller holds (strides in elements, so a table's window onto the page
// raster is just a view with an offset origin), and every write lands in that array.
//
//   RasterView<int64_t> grid(ptr, rows, cols, row_stride, col_stride);
//   grid(y, x) = 1;                        // unchecked, for loops bounded by rows()/cols()
//   auto w = grid.window(y0, x0, y1, x1);  // clamped sub-view, same memory
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <stdexcept>

namespace tessarik {

// Rows [first, end) of a raster.
struct RowRange {
    std::ptrdiff_t first = 0, end = 0;
    friend bool operator==(const RowRange&, const RowRange&) = default;
};

template <class T>
class RasterView {
public:
    using value_type = T;

    RasterView() = default;
    RasterView(T* data, std::ptrdiff_t rows, std::ptrdiff_t cols, std::ptrdiff_t row_stride,
               std::ptrdiff_t col_stride)
        : data_(data),
          rows_(std::max<std::ptrdiff_t>(rows, 0)),
          cols_(std::max<std::ptrdiff_t>(cols, 0)),
          row_stride_(row_stride),
          col_stride_(col_stride) {}

    // Contiguous row-major memory.
    RasterView(T* data, std::ptrdiff_t rows, std::ptrdiff_t cols)
        : RasterView(data, rows, cols, cols, 1) {}

    std::ptrdiff_t rows() const { return rows_; }
    std::ptrdiff_t cols() const { return cols_; }
    bool empty() const { return rows_ == 0 || cols_ == 0; }

    T& operator()(std::ptrdiff_t y, std::ptrdiff_t x) const {
        assert(contains(y, x));
        return data_[y * row_stride_ + x * col_stride_];
    }

    T& at(std::ptrdiff_t y, std::ptrdiff_t x) const {
        if (!contains(y, x)) throw std::out_of_range("raster index out of range");
        return (*this)(y, x);
    }

    // Row y's first pixel; the row's pixels follow col_stride() elements apart. In a row-major
    // raster and its windows the stride is 1, and loops over a row run over plain memory,
    // which the compiler turns into vector code.
    T* row(std::ptrdiff_t y) const { return data_ + y * row_stride_; }
    std::ptrdiff_t row_stride() const { return row_stride_; }
    std::ptrdiff_t col_stride() const { return col_stride_; }

    bool contains(std::ptrdiff_t y, std::ptrdiff_t x) const {
        return y >= 0 && y < rows_ && x >= 0 && x < cols_;
    }

    // The rows [y0, y1) and columns [x0, x1), clamped to the raster; shares its memory.
    RasterView window(std::ptrdiff_t y0, std::ptrdiff_t x0, std::ptrdiff_t y1,
                      std::ptrdiff_t x1) const {
        y0 = std::clamp<std::ptrdiff_t>(y0, 0, rows_);
        y1 = std::clamp<std::ptrdiff_t>(y1, y0, rows_);
        x0 = std::clamp<std::ptrdiff_t>(x0, 0, cols_);
        x1 = std::clamp<std::ptrdiff_t>(x1, x0, cols_);
        // An empty window points at the raster itself: a corner past its end names no cell.
        T* origin = (y0 == y1 || x0 == x1) ? data_ : data_ + y0 * row_stride_ + x0 * col_stride_;
        return RasterView(origin, y1 - y0, x1 - x0, row_stride_, col_stride_);
    }

    // The same pixels with rows and columns swapped: what runs down the raster runs across
    // the view.
    RasterView transposed() const {
        return RasterView(data_, cols_, rows_, col_stride_, row_stride_);
    }

    // Sets every pixel of the clamped rectangle [y0, y1) x [x0, x1) to value.
    void fill(std::ptrdiff_t y0, std::ptrdiff_t x0, std::ptrdiff_t y1, std::ptrdiff_t x1,
              T value) const {
        RasterView w = window(y0, x0, y1, x1);
        for (std::ptrdiff_t y = 0; y < w.rows(); ++y) {
            T* p = w.row(y);
            if (w.col_stride_ == 1)
                std::fill(p, p + w.cols(), value);
            else
                for (std::ptrdiff_t x = 0; x < w.cols(); ++x) p[x * w.col_stride_] = value;
        }
    }

    // Sets every pixel to value.
    void fill(T value) const { fill(0, 0, rows_, cols_, value); }

    // Whether any pixel is not zero (a rule, ink or text in the window).
    bool any_set() const {
        for (std::ptrdiff_t y = 0; y < rows_; ++y) {
            const T* p = row(y);
            for (std::ptrdiff_t x = 0; x < cols_; ++x)
                if (p[x * col_stride_] != T{}) return true;
        }
        return false;
    }

    // How many pixels are not zero.
    std::ptrdiff_t count_set() const {
        std::ptrdiff_t n = 0;
        for (std::ptrdiff_t y = 0; y < rows_; ++y) {
            const T* p = row(y);
            for (std::ptrdiff_t x = 0; x < cols_; ++x) n += p[x * col_stride_] != T{};
        }
        return n;
    }

private:
    T* data_ = nullptr;
    std::ptrdiff_t rows_ = 0;
    std::ptrdiff_t cols_ = 0;
    std::ptrdiff_t row_stride_ = 0;
    std::ptrdiff_t col_stride_ = 0;
};

}  // namespace tessarik
