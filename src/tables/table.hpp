// Table and Line: table elements whose rows are text lines and cells boxes.
#pragma once

#include "elements/elements.hpp"

namespace tessarik {

class Table : public BaseElement {
public:
    using BaseElement::BaseElement;
    bool is_table() const override { return true; }
};

class Line : public Table {
public:
    using Table::Table;
};

}  // namespace tessarik
