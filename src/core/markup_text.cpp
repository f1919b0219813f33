/*
 * Removes each character that falls outside the allowed ranges in the pattern, using Python's
 * re.sub.
 */
#include "core/markup_text.hpp"

namespace tessarik {

py::object markup_text(py::handle text) {
    static const char* const not_xml =
        "[^\\t\\n\\r\\x20-\\uD7FF\\uE000-\\uFFFD\\U00010000-\\U0010FFFF]";
    return py::module_::import("re").attr("sub")(not_xml, "", text);
}

}  // namespace tessarik
