#include "bridges/paddleocr.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <pybind11/numpy.h>

namespace tessarik::paddleocr {

namespace {

enum class AnswerForm { line_list, per_image_lists, per_image_results };

std::string type_of(py::handle h) { return Py_TYPE(h.ptr())->tp_name; }

// Only the types are named: an answer can hold thousands of lines.
[[noreturn]] void unreadable(const std::string& what) {
    throw py::type_error("the OCR engine answered with " + what +
                         ", which is none of its answer forms: a list of [points, (text, "
                         "confidence)], one such list (or None) per image, or one result "
                         "mapping per image");
}

// Lists, tuples and numpy arrays: what the engine builds its answers of, down to the corner
// points of a line. Other objects that index (texts, mappings, mapping-like results that are
// not mappings) never hold lines or points, and reading them by position would fail with
// their own errors.
bool is_sequence(py::handle h) {
    return PyList_Check(h.ptr()) || PyTuple_Check(h.ptr()) || py::isinstance<py::array>(h);
}

// A corner coordinate: a real number, finite as a double (an engine's NaN or infinity would
// make a box that lies nowhere, and an integer beyond the double range none at all).
double coordinate(py::handle v) {
    const double d = PyFloat_AsDouble(v.ptr());
    if (d == -1.0 && PyErr_Occurred()) {
        if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
            PyErr_Clear();
            throw py::value_error("an OCR corner coordinate must fit in a float, got " +
                                  type_of(v) + " too large for one");
        }
        if (PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            throw py::type_error("an OCR corner coordinate must be a number, got " + type_of(v));
        }
        throw py::error_already_set();
    }
    if (!std::isfinite(d))
        throw py::value_error("an OCR corner coordinate must be finite, got " +
                              py::repr(py::float_(d)).cast<std::string>());
    return d;
}

// A corner point: a sequence of exactly two numbers (a list, or a row of a numpy array).
std::pair<double, double> point(py::handle p) {
    if (!is_sequence(p))
        throw py::type_error("an OCR corner point must be (x, y), got " + type_of(p));
    py::sequence xy = py::reinterpret_borrow<py::object>(p);
    if (py::len(xy) != 2)
        throw py::value_error("an OCR corner point must be (x, y), got " +
                              std::to_string(py::len(xy)) + " values");
    return {coordinate(xy[0]), coordinate(xy[1])};
}

bool is_mapping(py::handle h) {
    // Looked up once; the module keeps the class alive as long as the interpreter runs.
    static const py::handle mapping =
        py::object(py::module_::import("collections.abc").attr("Mapping")).release();
    return py::isinstance(h, mapping);
}

// The forms differ in the answer's first item (the others are checked as they are read):
// None stands only for an image without text in a per-image list, and a mapping only for a
// 3.x result. A line entry ends with its (text, confidence) pair, so its last item starts
// with a str; a per-image list ends with a line entry, which starts with its corner points,
// or is empty.
AnswerForm form_of(py::handle first, py::handle answer) {
    if (first.is_none()) return AnswerForm::per_image_lists;
    if (is_mapping(first)) return AnswerForm::per_image_results;
    if (is_sequence(first)) {
        const auto n = static_cast<py::ssize_t>(py::len(first));
        if (n == 0) return AnswerForm::per_image_lists;
        const py::object last = first[py::int_(n - 1)];
        if (is_sequence(last) && py::len(last) > 0) {
            const py::object head = last[py::int_(0)];
            if (PyUnicode_Check(head.ptr())) return AnswerForm::line_list;
            if (is_sequence(head)) return AnswerForm::per_image_lists;
        }
    }
    unreadable("a " + type_of(answer) + " of " + type_of(first));
}

// False for a blank text, whose line is skipped before its points are read.
bool has_text(py::handle text) {
    if (!PyUnicode_Check(text.ptr()))
        throw py::type_error("OCR text must be str, got " + type_of(text));
    return py::len(text.attr("strip")()) != 0;
}

// Line `index` of the answer, from its text and the corner points of its polygon. A
// quadrilateral gives its first (top-left) and third (bottom-right) corner as they come; any
// other polygon (engines in polygon modes trace a line with more points) the bounding box of
// all its corners.
RecognisedLine line_of(py::handle text, py::handle corners, std::size_t index) {
    if (!is_sequence(corners))
        throw py::type_error("the corner points of an OCR line must be a sequence, got " +
                             type_of(corners));
    const auto n = py::len(corners);
    if (n < 3)
        throw py::value_error("OCR line " + std::to_string(index) + " has " + std::to_string(n) +
                              " corner points, fewer than the 3 of a polygon");
    std::vector<std::pair<double, double>> points;
    points.reserve(n);
    for (std::size_t k = 0; k < n; ++k) points.push_back(point(corners[py::int_(k)]));
    const py::str line_text = py::reinterpret_borrow<py::str>(text);
    if (n == 4)
        return {line_text, points[0].first, points[0].second, points[2].first, points[2].second};
    RecognisedLine line{line_text, points[0].first, points[0].second, points[0].first,
                        points[0].second};
    for (const auto& [x, y] : points) {
        line.x0 = std::min(line.x0, x);
        line.y0 = std::min(line.y0, y);
        line.x1 = std::max(line.x1, x);
        line.y1 = std::max(line.y1, y);
    }
    return line;
}

// [points, ..., (text, confidence)], line `index` of its list.
void read_entry(py::handle entry, std::size_t index, std::vector<RecognisedLine>& lines) {
    const py::object text = entry[py::int_(-1)][py::int_(0)];
    if (has_text(text)) lines.push_back(line_of(text, entry[py::int_(0)], index));
}

// A list of lines of a result: a sequence, which a mapping only looks like.
py::object result_lines(py::handle result, const char* key) {
    py::object lines = result[key];
    if (!is_sequence(lines))
        throw py::type_error(std::string("an OCR result's \"") + key +
                             "\" must be a sequence, got " + type_of(lines));
    return lines;
}

// An engine that straightens the page first (turns or unwarps it) gives the corners of its lines
// in the straightened page, which the layout of the image passed cannot use.
void require_unstraightened(py::handle result) {
    if (!result.contains("model_settings")) return;
    const py::object settings = result["model_settings"];
    if (!is_mapping(settings) || !settings.contains("use_doc_preprocessor")) return;
    const int on = PyObject_IsTrue(py::object(settings["use_doc_preprocessor"]).ptr());
    if (on < 0) throw py::error_already_set();
    if (on)
        throw py::value_error(
            "the OCR engine straightens the page before reading it, so its boxes are not in "
            "pixels of the image passed: create it with use_doc_orientation_classify=False and "
            "use_doc_unwarping=False");
}

// {"rec_texts": [text, ...], "rec_polys": [corners, ...], ...}
void read_result(py::handle result, std::vector<RecognisedLine>& lines) {
    if (!is_mapping(result)) unreadable("a list of " + type_of(result) + " after a mapping");
    if (!result.contains("rec_texts") || !result.contains("rec_polys"))
        unreadable("a list of " + type_of(result) + " without \"rec_texts\" and \"rec_polys\"");
    require_unstraightened(result);
    const py::object texts = result_lines(result, "rec_texts");
    const py::object polys = result_lines(result, "rec_polys");
    const auto n = py::len(texts);
    if (py::len(polys) != n)
        throw py::value_error("an OCR result has " + std::to_string(n) + " texts but " +
                              std::to_string(py::len(polys)) + " corner polygons");
    for (std::size_t i = 0; i < n; ++i) {
        const py::object text = texts[py::int_(i)];
        if (has_text(text)) lines.push_back(line_of(text, polys[py::int_(i)], i));
    }
}

// [entry, ...] or None
void read_image_lines(py::handle image_lines, std::vector<RecognisedLine>& lines) {
    if (image_lines.is_none()) return;
    if (!is_sequence(image_lines)) unreadable("a list of " + type_of(image_lines));
    std::size_t index = 0;
    for (py::handle entry : image_lines) read_entry(entry, index++, lines);
}

// The answer's items, read once. A text or a mapping would iterate, but into characters or
// keys, never into lines.
py::list items_of(py::handle answer) {
    if (PyUnicode_Check(answer.ptr()) || PyBytes_Check(answer.ptr()) || is_mapping(answer) ||
        !py::isinstance<py::iterable>(answer))
        unreadable("a " + type_of(answer));
    PyObject* items = PySequence_List(answer.ptr());
    if (items == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::list>(items);
}

// The major release of the installed engine; 0 when it does not say (taken as an early one).
long major_release(py::handle module) {
    const py::object version = py::getattr(module, "__version__", py::none());
    if (!PyUnicode_Check(version.ptr())) return 0;
    const std::string text = version.cast<std::string>();
    long major = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        major = major * 10 + (c - '0');
        if (major > 1000) break;
    }
    return major;
}

}  // namespace

py::object engine_class() { return py::module_::import("paddleocr").attr("PaddleOCR"); }

py::object create_engine(py::handle engine_class) {
    using py::arg;
    if (major_release(py::module_::import("paddleocr")) >= 3)
        return engine_class(arg("use_textline_orientation") = true,
                            arg("use_doc_orientation_classify") = false,
                            arg("use_doc_unwarping") = false, arg("lang") = "ch");
    return engine_class(arg("use_angle_cls") = true, arg("lang") = "ch");
}

py::object current_engine() {
    return py::module_::import("tessarik.document").attr("ocr_engine");
}

std::vector<RecognisedLine> recognise(py::handle engine, py::handle image) {
    const py::object answer = engine.attr("ocr")(image);
    const py::list items = items_of(answer);
    std::vector<RecognisedLine> lines;
    if (items.empty()) return lines;
    switch (form_of(items[0], answer)) {
        case AnswerForm::line_list:
            for (std::size_t i = 0; i < items.size(); ++i) read_entry(items[i], i, lines);
            break;
        case AnswerForm::per_image_lists:
            for (py::handle image_lines : items) read_image_lines(image_lines, lines);
            break;
        case AnswerForm::per_image_results:
            for (py::handle result : items) read_result(result, lines);
            break;
    }
    return lines;
}

}  // namespace tessarik::paddleocr
