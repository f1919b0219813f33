// ImageLayout: the analysis state of one page image.
#pragma once

#include "core/serializable.hpp"

namespace tessarik {

class ImageLayout : public Serializable {};

}  // namespace tessarik
