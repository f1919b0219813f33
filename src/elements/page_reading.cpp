#include "elements/page_reading.hpp"

#include "core/box.hpp"

namespace tessarik {

const PageReading* analysed_reading(py::handle page) {
    // Page is bound as a Box, and PageReading is not bound at all: reach it from the Box.
    if (!py::isinstance<Box>(page)) return nullptr;
    const auto* reading = dynamic_cast<const PageReading*>(&page.cast<const Box&>());
    return reading && reading->analysed_turn ? reading : nullptr;
}

QuarterTurn analysed_turn(py::handle page) {
    const PageReading* reading = analysed_reading(page);
    return reading ? *reading->analysed_turn : QuarterTurn{};
}

}  // namespace tessarik
