// Text as the export files can hold it. Both the HTML and the DOCX file are markup (the DOCX
// body is XML), and PDF text layers carry characters that markup cannot: control codes
// (U+0001, U+0002, U+0007, U+0008, ... as fonts map them), lone surrogates, U+FFFE and
// U+FFFF. The DOCX writer refuses a text holding one, and HTML parsers report each as an
// error, so both exports leave them out of the file.
#pragma once

#include <pybind11/pybind11.h>

namespace tessarik {

namespace py = pybind11;

// `text` without the characters XML 1.0 cannot hold; tab, line feed and carriage return stay,
// as does everything else (backslashes included).
py::object markup_text(py::handle text);

}  // namespace tessarik
