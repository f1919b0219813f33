// Page: one page of the document, the box of its rectangle.
#pragma once

#include "core/box.hpp"

namespace tessarik {

class Page : public Box {
public:
    using Box::Box;
};

}  // namespace tessarik
