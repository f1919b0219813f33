// Serializable: the root of every layout object and of ImageLayout. Declares the record
// interface (json(), text, the class-level load(j)), whose base versions give None.
#pragma once

#include <pybind11/pybind11.h>

#include "core/python_protocols.hpp"

namespace tessarik {

class Serializable : public GcObject {};

void init_serializable(py::module_& m);

}  // namespace tessarik
