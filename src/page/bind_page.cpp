#include "module/init.hpp"
#include "page/ocr_road.hpp"
#include "page/page.hpp"
#include "page/analysis.hpp"
#include "bridges/pymupdf.hpp"

namespace tessarik {

namespace {

py::object page_text(const Page& self) {
    py::list parts;
    for (py::handle element : self.meta_list) parts.append(element.attr("text"));
    return py::str("\n").attr("join")(parts);
}

py::object own_of(py::handle self) { return self.cast<const Page&>().own; }

// The PDF-page operations: each reads `own` once and forwards to the PDF library.
void def_pdf_operations(py::class_<Page, Box>& cls) {
    using py::arg;
    py::object none = py::none();
    cls.def(
        "getText", [](py::handle s, py::handle option, py::handle clip, py::handle flags) {
            return pymupdf::get_text(own_of(s), option, clip, flags);
        },
        arg("option") = "text", arg("clip") = none, arg("flags") = none);
    cls.def(
        "getTextPage", [](py::handle s, py::handle clip, py::handle flags) {
            return pymupdf::get_textpage(own_of(s), clip, flags);
        },
        arg("clip") = none, arg("flags") = 0);
    // One transform, made once, is the default of every call that gives no matrix.
    cls.def(
        "getPixmap", [](py::handle s, py::handle matrix, py::handle clip) {
            return pymupdf::get_pixmap(own_of(s), matrix, clip);
        },
        arg("matrix") = pymupdf::zoom3_matrix(), arg("clip") = none);
    cls.def(
        "annots", [](py::handle s, py::handle types) { return pymupdf::annots(own_of(s), types); },
        arg("types") = none);
    cls.def(
        "widgets", [](py::handle s, py::handle types) { return pymupdf::widgets(own_of(s), types); },
        arg("types") = none);
    cls.def(
        "links", [](py::handle s, py::handle kinds) { return pymupdf::links(own_of(s), kinds); },
        arg("kinds") = none);
    def_method(cls, "getLinks", [](py::handle s) { return pymupdf::get_links(own_of(s)); });
    cls.def(
        "updateLink", [](py::handle s, py::handle lnk) { return pymupdf::update_link(own_of(s), lnk); },
        arg("lnk"));
    cls.def(
        "insertLink", [](py::handle s, py::handle lnk, py::handle mark) {
            pymupdf::insert_link(own_of(s), lnk, mark);
        },
        arg("lnk"), arg("mark") = true);
    cls.def(
        "insertText", [](py::handle s, py::handle point, py::handle text, py::handle fontsize,
                         py::handle color, py::handle fill) {
            return pymupdf::insert_text(own_of(s), point, text, fontsize, color, fill);
        },
        arg("point"), arg("text"), arg("fontsize") = 11, arg("color") = none, arg("fill") = none);
    cls.def(
        "insertTextbox", [](py::handle s, py::handle rect, py::handle buffer, py::handle fontsize,
                            py::handle color, py::handle fill) {
            return pymupdf::insert_textbox(own_of(s), rect, buffer, fontsize, color, fill);
        },
        arg("rect"), arg("buffer"), arg("fontsize") = 11, arg("color") = none, arg("fill") = none);
    cls.def(
        "insertImage", [](py::handle s, py::handle rect, py::handle filename, py::handle pixmap,
                          py::handle stream) {
            return pymupdf::insert_image(own_of(s), rect, filename, pixmap, stream);
        },
        arg("rect"), arg("filename") = none, arg("pixmap") = none, arg("stream") = none);
    def_method(cls, "newShape", [](py::handle s) { return pymupdf::new_shape(own_of(s)); });
    cls.def(
        "searchFor", [](py::handle s, py::handle text, py::handle quads, py::handle clip) {
            return pymupdf::search_for(own_of(s), text, quads, clip);
        },
        arg("text"), arg("quads") = false, arg("clip") = none);
    cls.def(
        "writeText", [](py::handle s, py::handle rect, py::handle writers, py::handle color) {
            return pymupdf::write_text(own_of(s), rect, writers, color);
        },
        arg("rect") = none, arg("writers") = none, arg("color") = none);
}

// The analysis of the page into its elements.
void def_analysis(py::class_<Page, Box>& cls) {
    def_method(cls, "parse_ocr", [](py::handle self) { parse_ocr(self); });
    def_method(cls, "parse", [](py::handle self) { return parse(self); });
    def_method(cls, "get_base_metas", [](py::handle self) { return get_base_metas(self); });
    cls.def(
        "_split_columns",
        [](py::handle self, py::handle meta_list) { return split_columns(self, meta_list); },
        py::arg("meta_list"));
    cls.def(
        "deal_no_line", [](py::handle self, py::handle meta_list, py::handle binary) {
            return deal_no_line(self, meta_list, binary);
        },
        py::arg("meta_list"), py::arg("binary"));
}

}  // namespace

void init_page(py::module_& m) {
    py::class_<Page, Box> cls(m, "Page", py::dynamic_attr(), gc_type_setup(), layout_metaclass());
    cls.def(py::init([](py::handle doc, py::handle index, const py::args& coords) {
                return std::make_unique<Page>(doc, index, coords);
            }),
            py::arg("doc"), py::arg("index"));
    def_method(cls, "json", &page_record);
    def_classmethod(cls, "load", &load_page, py::arg("j"));
    def_analysis(cls);
    cls.def_readwrite("meta_list", &Page::meta_list);
    cls.def_readwrite("doc", &Page::doc);
    cls.def_readwrite("index", &Page::index);
    cls.def_readwrite("rotate", &Page::rotate);
    cls.def_readwrite("scale", &Page::scale);
    cls.def_readwrite("own", &Page::own);
    cls.def_readwrite("is_ocr", &Page::is_ocr);
    cls.def_readwrite("grid", &Page::grid);
    cls.def_property("binary", &Page::binary, &Page::set_binary);

    def_method(cls, "show", &show_page);
    cls.def("save", &save_page, py::arg("file_name"));
    cls.def_property_readonly("text", &page_text);
    def_method(cls, "fresh", &Page::fresh);
    cls.def("__str__", [](const Page& self) {
        return py::str(py::make_tuple(self.x.to_python(), self.y.to_python(), self.r.to_python(),
                                      self.b.to_python(), self.index));
    });
    cls.def(
        "__cmp__", [](const Page& self, py::handle other) {
            return self.index - py::object(other.attr("index"));
        },
        py::arg("other"));
    // An object without a page number is no page: it is unequal (the interpreter falls back to
    // identity), so that `page == None` and `None in pages` answer instead of raising.
    cls.def(
        "__eq__", [](const Page& self, py::handle other) -> py::object {
            if (!py::hasattr(other, "index"))
                return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py_rich_compare(self.index, other.attr("index"), Py_EQ);
        },
        py::arg("other"));
    cls.def(
        "__lt__", [](const Page& self, py::handle other) {
            return py_rich_compare(self.index, other.attr("index"), Py_LT);
        },
        py::arg("other"));
    // Identity, not index: equal pages of different documents stay separate keys.
    cls.def("__hash__", [](py::handle self) {
        return py::hash(py::int_(reinterpret_cast<std::uintptr_t>(self.ptr())));
    });
    cls.def("drawRect", &draw_rect, py::arg("rect"), py::arg("color") = py::none(),
            py::arg("fill") = py::none());
    def_pdf_operations(cls);
}

}  // namespace tessarik
