// Num: one box edge, an integer or a floating-point number.
//
// The two kinds are kept apart because callers see the difference: a box built from its
// characters has integer edges (and an integer width), one built from coordinates has float
// edges, and arithmetic follows Python's rules (int op int stays int, anything with a float
// is float, true division is always float).
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

namespace tessarik {

namespace py = pybind11;

class Num {
public:
    constexpr Num() = default;  // the integer 0
    static constexpr Num integer(std::int64_t v) { return Num(true, v, 0.0); }
    static constexpr Num real(double v) { return Num(false, 0, v); }

    // Python int (bool included) and objects with __index__ give integers; float and
    // objects with __float__ give floats; anything else is a TypeError.
    static Num from_python(py::handle obj);
    // Python's float(obj): text that spells a number converts too (ValueError otherwise).
    static Num as_float(py::handle obj);

    py::object to_python() const;

    bool is_int() const { return is_int_; }
    std::int64_t int_value() const { return i_; }
    double value() const { return is_int_ ? static_cast<double>(i_) : d_; }

    // A whole number (an edge rounded outwards, core/outward.hpp) as an integer, as Python's
    // int() converts it: ValueError for NaN, OverflowError for the infinities. As a 64-bit
    // integer (OverflowError beyond), or as a Python int of any size for records and clips.
    std::int64_t to_int64() const;
    py::object to_int_py() const;
    Num abs() const;
    Num to_real() const { return real(value()); }

    friend Num operator+(Num a, Num b);
    friend Num operator-(Num a, Num b);
    friend Num operator*(Num a, Num b);
    friend Num operator/(Num a, Num b);  // true division; ZeroDivisionError on 0
    friend Num operator-(Num a);

    friend bool operator==(Num a, Num b);
    friend bool operator<(Num a, Num b);
    friend bool operator<=(Num a, Num b);  // false when either is NaN, as in Python
    friend bool operator>(Num a, Num b) { return b < a; }
    friend bool operator>=(Num a, Num b) { return b <= a; }

private:
    constexpr Num(bool is_int, std::int64_t i, double d) : is_int_(is_int), i_(i), d_(d) {}

    bool is_int_ = true;
    std::int64_t i_ = 0;
    double d_ = 0.0;
};

inline Num min(Num a, Num b) { return b < a ? b : a; }
inline Num max(Num a, Num b) { return a < b ? b : a; }

}  // namespace tessarik
