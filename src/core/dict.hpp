// Dict: the record every loader reads. A real dict subclass whose missing attributes read as
// the entry of that name, or None when the record lacks it.
#pragma once

#include <pybind11/pybind11.h>

namespace tessarik {

namespace py = pybind11;

void init_dict(py::module_& m);

// Dict(record): the record class applied to a plain mapping.
py::object make_dict(py::handle record);

}  // namespace tessarik
