// The clip each text operation of a page is shown in, read by running the page through a
// device of MuPDF's own binding that keeps the clip stack and notes its top at every text
// operation. PyMuPDF lists clip paths among the drawings (get_drawings(extended=True)), but not
// which text operations they hold: the drawings carry no text, and a clip item no sequence
// number, so a clip set between two text operations cannot be told from one set before both.
#include <pybind11/gil_safe_call_once.h>

#include <algorithm>
#include <exception>

#include "bridges/pymupdf/layer.hpp"
#include "bridges/pymupdf/text.hpp"

namespace tessarik::pymupdf {

namespace {

using Bounds = std::array<double, 4>;

// The clip stack as the device sees it, and its top at each text operation in turn.
struct ClipRecorder {
    const LowLevel* layer = nullptr;
    std::vector<Bounds> stack;  // each entry within the one below it
    std::vector<std::optional<Bounds>> texts;
    bool failed = false;

    void push(Bounds b) {
        if (!stack.empty()) {
            const Bounds& outer = stack.back();
            b = {std::max(b[0], outer[0]), std::max(b[1], outer[1]), std::min(b[2], outer[2]),
                 std::min(b[3], outer[3])};
        }
        stack.push_back(b);
    }
    void pop() {
        if (!stack.empty()) stack.pop_back();
    }
    void text() {
        texts.push_back(stack.empty() ? std::nullopt : std::optional<Bounds>(stack.back()));
    }
};

Bounds bounds_of(py::handle rect) {
    auto v = [&](const char* name) { return rect.attr(name).cast<double>(); };
    return {v("x0"), v("y0"), v("x1"), v("y1")};
}

// The unit square of an image drawn through `ctm`, bounded.
Bounds image_bounds(py::handle ctm) {
    auto v = [&](const char* name) { return ctm.attr(name).cast<double>(); };
    const double a = v("a"), b = v("b"), c = v("c"), d = v("d"), e = v("e"), f = v("f");
    const double xs[] = {e, a + e, c + e, a + c + e}, ys[] = {f, b + f, d + f, b + d + f};
    return {*std::min_element(std::begin(xs), std::end(xs)),
            *std::min_element(std::begin(ys), std::end(ys)),
            *std::max_element(std::begin(xs), std::end(xs)),
            *std::max_element(std::begin(ys), std::end(ys))};
}

ClipRecorder& recorder_of(py::handle device) {
    return *static_cast<ClipRecorder*>(device.attr("_recorder").cast<py::capsule>().get_pointer());
}

// A device call: what it does to the recorder, given the call's arguments after the context.
using Call = void (*)(ClipRecorder&, const py::args&);

// The device's callbacks never raise into MuPDF: a failure marks the recording unusable.
void add_callback(py::object& cls, const char* name, Call call) {
    py::setattr(cls, name,
                py::cpp_function(
                    [call](py::handle self, const py::args& args) {
                        ClipRecorder& rec = recorder_of(self);
                        if (rec.failed) return;
                        try {
                            call(rec, args);
                        } catch (py::error_already_set&) {
                            rec.failed = true;
                        } catch (std::exception&) {
                            rec.failed = true;
                        }
                    },
                    py::name(name), py::is_method(cls)));
}

// The calls that change the clip stack, and those the page's text trace lists as text
// operations (filled, stroked and invisible text; text used as a clip is none of them).
// Arguments after the context: clip_path (path, even_odd, ctm, scissor), clip_stroke_path
// (path, stroke, ctm, scissor), clip_text (text, ctm, scissor), clip_stroke_text (text,
// stroke, ctm, scissor), clip_image_mask (image, ctm, scissor), begin_mask (area, ...).
py::object clip_device_type(const LowLevel& layer) {
    py::object base = layer.mupdf.attr("FzDevice2");
    py::object cls = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type))(
        "TextClipRecorder", py::make_tuple(base), py::dict());
    static const char* const used[] = {"clip_path",       "clip_stroke_path", "clip_text",
                                       "clip_stroke_text", "clip_image_mask",  "begin_mask",
                                       "pop_clip",         "fill_text",        "stroke_text",
                                       "ignore_text"};
    // pybind11 takes a function named "__init__" for the constructor of a class of its own:
    // this one is named otherwise.
    py::setattr(cls, "__init__",
                py::cpp_function(
                    [base](py::handle self) {
                        base.attr("__init__")(self);
                        for (const char* name : used)
                            self.attr((std::string("use_virtual_") + name).c_str())();
                    },
                    py::name("start_recording"), py::is_method(cls)));
    add_callback(cls, "clip_path", [](ClipRecorder& r, const py::args& a) {
        r.push(bounds_of(r.layer->mupdf.attr("ll_fz_bound_path")(a[1], py::none(), a[3])));
    });
    add_callback(cls, "clip_stroke_path", [](ClipRecorder& r, const py::args& a) {
        r.push(bounds_of(r.layer->mupdf.attr("ll_fz_bound_path")(a[1], a[2], a[3])));
    });
    add_callback(cls, "clip_text", [](ClipRecorder& r, const py::args& a) {
        r.push(bounds_of(r.layer->mupdf.attr("ll_fz_bound_text")(a[1], py::none(), a[2])));
    });
    add_callback(cls, "clip_stroke_text", [](ClipRecorder& r, const py::args& a) {
        r.push(bounds_of(r.layer->mupdf.attr("ll_fz_bound_text")(a[1], a[2], a[3])));
    });
    add_callback(cls, "clip_image_mask",
                 [](ClipRecorder& r, const py::args& a) { r.push(image_bounds(a[2])); });
    // A soft mask holds what follows it until its clip is popped, like a clip of its area.
    add_callback(cls, "begin_mask",
                 [](ClipRecorder& r, const py::args& a) { r.push(bounds_of(a[1])); });
    add_callback(cls, "pop_clip", [](ClipRecorder& r, const py::args&) { r.pop(); });
    for (const char* name : {"fill_text", "stroke_text", "ignore_text"})
        add_callback(cls, name, [](ClipRecorder& r, const py::args&) { r.text(); });
    return cls;
}

const py::object& clip_device(const LowLevel& layer) {
    PYBIND11_CONSTINIT static py::gil_safe_call_once_and_store<py::object> storage;
    return storage.call_once_and_store_result([&] { return clip_device_type(layer); })
        .get_stored();
}

}  // namespace

std::optional<std::vector<std::optional<std::array<double, 4>>>> text_clips(py::handle page) {
    const auto& layer = low_level();
    if (!layer || !py::isinstance(page, layer->page_type)) return std::nullopt;
    const py::object& mupdf = layer->mupdf;
    ClipRecorder rec;
    rec.layer = &*layer;
    try {
        py::object device = clip_device(*layer)();
        device.attr("_recorder") = py::capsule(&rec);
        py::object own = page.attr("this");
        if (py::isinstance(own, mupdf.attr("PdfPage"))) own = mupdf.attr("FzPage")(own);
        // Run in the unrotated frame, in which the page's text trace reports its characters.
        const auto [a, b, c, d, e, f] = page_turn(page).inverse().matrix();
        mupdf.attr("fz_run_page")(own, device, mupdf.attr("FzMatrix")(a, b, c, d, e, f),
                                  mupdf.attr("FzCookie")());
        mupdf.attr("fz_close_device")(device);
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_Exception)) throw;
        return std::nullopt;
    }
    if (rec.failed) return std::nullopt;
    return std::move(rec.texts);
}

}  // namespace tessarik::pymupdf
