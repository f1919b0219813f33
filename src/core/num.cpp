/*
 * Num edges are converted from Python objects and back, and combined under Python's int/float
 * rules: two integers stay in int64 with overflow-checked builtins, and any overflow or float
 * operand moves the result to double through value(). Conversion to an integer goes through
 * whole() first, which turns NaN and the infinities into Python's errors.
 */
#include "core/num.hpp"

#include <cmath>
#include <limits>

#include "core/python_protocols.hpp"

namespace tessarik {

namespace {

std::int64_t checked_int(long double v) {
    // -2^63 and 2^63 are exact in every floating type, unlike 2^63 - 1, which rounds up to
    // 2^63 where long double is no wider than double.
    if (!(v >= -0x1p63L && v < 0x1p63L)) raise(PyExc_OverflowError, "integer edge out of range");
    return static_cast<std::int64_t>(v);
}

// A whole float before it becomes an integer: NaN and the infinities have no integer value.
double whole(double v) {
    if (std::isnan(v)) throw py::value_error("cannot convert float NaN to integer");
    if (std::isinf(v)) raise(PyExc_OverflowError, "cannot convert float infinity to integer");
    return v;
}

// PyLong_FromDouble gives an int of any size, so 1e20 becomes 100000000000000000000 with no range
// limit.
py::object python_int(double whole) {
    auto out = py::reinterpret_steal<py::object>(PyLong_FromDouble(whole));
    if (!out) throw py::error_already_set();
    return out;
}

}  // namespace

Num Num::from_python(py::handle obj) {
    if (PyFloat_Check(obj.ptr())) return real(PyFloat_AS_DOUBLE(obj.ptr()));
    // bool is an int subclass, so True becomes integer 1; PyNumber_Index turns an __index__ object
    // into a real int.
    if (PyLong_Check(obj.ptr()) || PyIndex_Check(obj.ptr())) {
        int overflow = 0;
        py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(obj.ptr()));
        if (!index) throw py::error_already_set();
        // overflow is set beyond the long long range, e.g. for 2**63, and raises OverflowError.
        const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
        if (overflow) raise(PyExc_OverflowError, "integer edge out of range");
        // -1 is also a valid result, so the pending error is checked only then.
        if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
        return integer(v);
    }
    // Checked after int and float, so only other types reach Python's float().
    if (py::hasattr(obj, "__float__")) return as_float(obj);
    raise(PyExc_TypeError, std::string("a number is required, not ") + Py_TYPE(obj.ptr())->tp_name);
}

Num Num::as_float(py::handle obj) {
    if (PyFloat_CheckExact(obj.ptr())) return real(PyFloat_AS_DOUBLE(obj.ptr()));
    auto f = py::reinterpret_steal<py::object>(PyNumber_Float(obj.ptr()));
    if (!f) throw py::error_already_set();
    return real(PyFloat_AS_DOUBLE(f.ptr()));
}

py::object Num::to_python() const {
    if (is_int_) return py::int_(static_cast<long long>(i_));
    return py::float_(d_);
}

std::int64_t Num::to_int64() const { return is_int_ ? i_ : checked_int(whole(d_)); }

py::object Num::to_int_py() const { return is_int_ ? to_python() : python_int(whole(d_)); }

Num Num::abs() const {
    if (!is_int_) return real(std::fabs(d_));
    return i_ < 0 ? -*this : *this;
}

Num operator+(Num a, Num b) {
    std::int64_t out;
    if (a.is_int_ && b.is_int_) {
        // On overflow the result becomes a float, e.g. INT64_MAX + 1 gives 9.223372036854775808e18
        // rather than wrapping.
        if (__builtin_add_overflow(a.i_, b.i_, &out)) return Num::real(a.value() + b.value());
        return Num::integer(out);
    }
    return Num::real(a.value() + b.value());
}

Num operator-(Num a, Num b) {
    std::int64_t out;
    if (a.is_int_ && b.is_int_) {
        if (__builtin_sub_overflow(a.i_, b.i_, &out)) return Num::real(a.value() - b.value());
        return Num::integer(out);
    }
    return Num::real(a.value() - b.value());
}

Num operator*(Num a, Num b) {
    std::int64_t out;
    if (a.is_int_ && b.is_int_) {
        if (__builtin_mul_overflow(a.i_, b.i_, &out)) return Num::real(a.value() * b.value());
        return Num::integer(out);
    }
    return Num::real(a.value() * b.value());
}

Num operator/(Num a, Num b) {
    // Comparing value() with 0.0 also catches -0.0, and the message differs for int and float
    // divisors.
    if (b.value() == 0.0) {
        raise(PyExc_ZeroDivisionError, b.is_int_ ? "division by zero" : "float division by zero");
    }
    return Num::real(a.value() / b.value());
}

Num operator-(Num a) {
    // Subtracting from 0 reuses the overflow check, so negating INT64_MIN gives the float 2^63.
    if (a.is_int_) return Num::integer(0) - a;
    return Num::real(-a.d_);
}

bool operator==(Num a, Num b) {
    // Two integers compare exactly: as doubles, 2^53 and 2^53 + 1 would compare equal.
    if (a.is_int_ && b.is_int_) return a.i_ == b.i_;
    return a.value() == b.value();
}

bool operator<=(Num a, Num b) {
    if (a.is_int_ && b.is_int_) return a.i_ <= b.i_;
    return a.value() <= b.value();
}

bool operator<(Num a, Num b) {
    if (a.is_int_ && b.is_int_) return a.i_ < b.i_;
    return a.value() < b.value();
}

}  // namespace tessarik
