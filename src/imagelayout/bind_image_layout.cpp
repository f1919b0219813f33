#include <opencv2/core.hpp>

#include <memory>
#include <string>

#include "imagelayout/column_strips.hpp"
#include "imagelayout/image_files.hpp"
#include "imagelayout/image_layout.hpp"
#include "imagelayout/mat_bridge.hpp"
#include "imagelayout/morphology.hpp"
#include "imagelayout/pictures.hpp"
#include "imagelayout/template_marks.hpp"
#include "imagelayout/text_boxes.hpp"
#include "module/init.hpp"

namespace tessarik {

namespace {

// OpenCV's errors reach Python as cv2.error, the class callers of the image library catch,
// with OpenCV's own message; without cv2 they are RuntimeErrors. Unreadable and unwritable
// image files are OSErrors naming the file.
void translate_image_errors() {
    py::register_local_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const cv::Exception& e) {
            try {
                py::object error_class = py::module_::import("cv2").attr("error");
                py::object error = error_class(e.what());
                error.attr("code") = e.code;
                error.attr("err") = e.err;
                error.attr("func") = e.func;
                error.attr("file") = e.file;
                error.attr("line") = e.line;
                error.attr("msg") = e.msg;
                PyErr_SetObject(error_class.ptr(), error.ptr());
            } catch (py::error_already_set&) {
                PyErr_SetString(PyExc_RuntimeError, e.what());
            }
        } catch (const ImageFileError& e) {
            // With an errno, OSError picks its subclass (FileNotFoundError, PermissionError)
            // and keeps errno and filename; without, the message names the file.
            py::object name = py::module_::import("os").attr("fsdecode")(py::bytes(e.path()));
            py::object error =
                e.error_number() != 0
                    ? py::handle(PyExc_OSError)(e.error_number(), e.what(), name)
                    : py::handle(PyExc_OSError)(std::string(e.what()) + ": " +
                                                py::repr(name).cast<std::string>());
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
        }
    });
}

void find_img(py::handle img_path, py::handle litle_img) {
    const std::string path = path_bytes(img_path);
    cv::Mat image = read_colour_image(path);
    const ArrayMat templ(litle_img, "litle_img");
    mark_matches(image, templ.mat());
    replace_image_file(path, image);
}

void def_utils_operations(py::module_& m) {
    py::object utils = m.attr("utils");
    auto def_static = [&](const char* name, py::cpp_function fn) {
        utils.attr(name) = py::staticmethod(fn);
    };
    def_static("get_text_boxs",
               py::cpp_function(&get_text_boxs, py::name("get_text_boxs"), py::scope(utils),
                                py::arg("img"),
                                "The OCR text boxes of the BGR page image `img`: one Box per "
                                "recognised line,\nholding one Char per character (empty without "
                                "an OCR engine)."));
    def_static("find_img", py::cpp_function(&find_img, py::name("find_img"), py::scope(utils),
                                            py::arg("imgPath"), py::arg("litle_img"),
                                            "Outlines where the template image `litle_img` "
                                            "occurs in the image file\n`imgPath` (black "
                                            "rectangles) and writes the file back."));
}

py::array_t<std::uint8_t> mask_result(const cv::Mat& mask) {
    NewMask out(mask.rows, mask.cols);
    mask.copyTo(out.mat);
    return out.checked_array();
}

// The intermediate masks of the analysis, for tests that check them pixel for pixel against
// the image libraries. Not part of the interface.
void def_kernels(py::module_& m) {
    py::module_ k =
        m.def_submodule("_kernels", "Intermediate masks of the image analysis (testing aid).");
    auto morphology = [](void (*op)(const cv::Mat&, cv::Mat&, int, int)) {
        return [op](py::handle mask, int rows, int cols) {
            const ArrayMat in = mask_mat(mask, "mask");
            NewMask out(in.mat().rows, in.mat().cols);
            op(in.mat(), out.mat, rows, cols);
            return out.checked_array();
        };
    };
    using py::arg;
    k.def("footprint_erode", morphology(&footprint_erode), arg("mask"), arg("rows"), arg("cols"),
          "Grey erosion of `mask` with a rows x cols rectangle.");
    k.def("footprint_dilate", morphology(&footprint_dilate), arg("mask"), arg("rows"), arg("cols"),
          "Grey dilation of `mask` with a rows x cols rectangle.");
    k.def("element_erode", morphology(&element_erode), arg("mask"), arg("width"), arg("height"),
          "Erosion of `mask` with a width x height rectangular structuring element.");
    k.def("element_dilate", morphology(&element_dilate), arg("mask"), arg("width"), arg("height"),
          "Dilation of `mask` with a width x height rectangular structuring element.");
    k.def(
        "picture_masks", [](py::handle mask) {
            const PictureMasks masks = picture_masks(mask_mat(mask, "mask").mat());
            return py::make_tuple(mask_result(masks.long_runs), mask_result(masks.smear));
        },
        py::arg("mask"), "The two intermediate masks of the picture search: (long runs, smear).");
    k.def(
        "left_out_rules", [](py::handle mask) {
            const LeftOutRules rules = left_out_rules(mask_mat(mask, "mask").mat(), cv::Mat());
            return py::make_tuple(mask_result(rules.rules), mask_result(rules.frames));
        },
        py::arg("mask"),
        "The ruling lines the picture search leaves out of `mask` (those of tables, frames and "
        "horizontal rules alone) and the frames among them: (rules, frames).");
    k.def(
        "column_smear", [](py::handle mask) {
            cv::Mat smeared;
            column_smear(mask_mat(mask, "mask").mat(), smeared);
            return mask_result(smeared);
        },
        py::arg("mask"), "The smeared mask in which the column strips are cut.");
}

}  // namespace

void init_image_layout(py::module_& m) {
    translate_image_errors();
    def_utils_operations(m);
    def_kernels(m);

    py::class_<ImageLayout, Serializable> cls(
        m, "ImageLayout",
        "The layout analysis of a page image (or one column strip of it): pictures, ruled and\n"
        "borderless tables, text lines and paragraphs, then the OCR text placed into them.",
        py::dynamic_attr(), gc_type_setup(), layout_metaclass());
    cls.def(py::init([](py::handle img_path, py::handle img, py::handle page) {
                return std::make_unique<ImageLayout>(img_path, img, page);
            }),
            py::arg("img_path"), py::arg("img") = py::none(), py::arg("page") = py::none(),
            "The layout of the BGR image `img` (read from the file `img_path` when img is None)\n"
            "showing `page`, whose scale it sets to image rows per page unit.");
    cls.def_readwrite("img", &ImageLayout::img,
                      "The colour image (8-bit BGR, or BGRA with its alpha unread), the very "
                      "array given.");
    cls.def_readwrite("binary", &ImageLayout::binary, "The ink mask (1 = dark pixel).");
    cls.def_readwrite("rows", &ImageLayout::rows, "The image height in pixels.");
    cls.def_readwrite("cols", &ImageLayout::cols, "The image width in pixels.");
    cls.def_readwrite("meta_list", &ImageLayout::meta_list, "The elements found in the image.");
    cls.def_readwrite("page", &ImageLayout::page, "The Page the image shows, or None.");
    cls.def_property(
        "grid", [](const ImageLayout& self) { return self.grid; },
        [](ImageLayout& self, py::object v) {
            self.grid = std::move(v);
            self.drawn_rules.reset();
        },
        "The ruling-line mask (1 = rule pixel); None until recognize_table. A mask set from "
        "outside\nholds the rules drawn on the page: the tables found in it part their text at "
        "those.");
    cls.def_readwrite("block_binary", &ImageLayout::block_binary,
                      "The text-block mask (1 = text block); None until recognize_table.");
    cls.def_property(
        "grid_row", [](const ImageLayout& self) { return self.grid_row_or_raise(); },
        [](ImageLayout& self, py::object v) { self.grid_row = std::move(v); },
        "The mask of the horizontal ruling lines, set by recognize_row.");
    cls.def_property(
        "grid_col", [](const ImageLayout& self) { return self.grid_col_or_raise(); },
        [](ImageLayout& self, py::object v) { self.grid_col = std::move(v); },
        "The mask of the vertical ruling lines, set by recognize_column.");

    cls.def(
        "find_graph", [](py::handle, py::handle gray) { return find_graph(gray); },
        py::arg("gray"),
        "The picture regions [x0, y0, x1, y1] (x1, y1 one past the end) of the 0/1 mask "
        "`gray`. The thin straight strokes of its ruled tables and of frames around text make no "
        "picture; those of charts, diagrams and screenshots do. The page's layout also knows its "
        "image, where the edges of solid dark areas are no strokes.");
    cls.def(
        "split_columns",
        [](py::handle self, py::handle binary) {
            return self.cast<const ImageLayout&>().split_columns(self, binary);
        },
        py::arg("binary"),
        "The column strips of the image found in the ink mask `binary`: a new layout per "
        "strip,\nor a list holding this layout itself when there is one column.");
    def_method(cls, "recognize_row", &ImageLayout::recognize_row,
               "Finds the long horizontal ruling lines: sets grid_row.");
    def_method(cls, "recognize_column", &ImageLayout::recognize_column,
               "Finds the long vertical ruling lines: sets grid_col.");
    def_method(cls, "recognize_point", &ImageLayout::recognize_point,
               "The crossings of the horizontal and vertical ruling lines.");
    def_method(cls, "recognize_table", &ImageLayout::recognize_table,
               "Joins the ruling lines into grid and derives the text-block mask block_binary.");
    cls.def(
        "_consecutive", [](py::handle, py::handle data, py::handle stepsize) {
            return consecutive(data, stepsize);
        },
        py::arg("data"), py::arg("stepsize") = 1,
        "The runs of the sorted values of `data` (sorted in place), cut where neighbours "
        "differ\nby more than `stepsize`.");
    def_method(cls, "find_tables", &ImageLayout::find_tables,
               "The ruled tables of the image, laid out on grid and block_binary.");
    cls.def(
        "layout_no_line",
        [](ImageLayout& self, py::handle block_binary) {
            return self.layout_no_line(block_binary).elements;
        },
        py::arg("block_binary"),
        "The borderless tables and the paragraphs of text lines found in the text-block "
        "mask\n`block_binary`.");
    def_method(cls, "layout_parse",
               [](py::handle self) { self.cast<ImageLayout&>().layout_parse(self); },
               "Analyses the whole image into meta_list: pictures (whitened in img), column "
               "strips,\nruled and borderless tables, text lines and paragraphs.");
    cls.def("fill_boxs", &ImageLayout::fill_boxs, py::arg("boxs"),
            "Places the OCR text boxes `boxs` into the elements of meta_list (a box no element "
            "holds\nbecomes a one-line paragraph of its own), then lays out the tables and "
            "turns line-like\ntables into Line and numbered one-liners into Title.");
}

}  // namespace tessarik
