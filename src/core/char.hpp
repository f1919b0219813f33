// Char: the box of one character, with its font and colour when it came from a PDF span.
#pragma once

#include "core/box.hpp"

namespace tessarik {

class Char : public Box {
public:
    py::object font = py::none();
    py::object str = py::none();

    // Char(value, *args): value is text or None, checked before the coordinates are
    // converted; coordinates as for Box with no chars.
    Char(py::handle value, const py::tuple& coords);

    py::object text() override { return str; }

    int visit_refs(visitproc visit, void* arg) const override;
    void clear_refs() override;
};

void init_char(py::module_& m);

}  // namespace tessarik
