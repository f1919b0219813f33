// Page: one page of the document, the box of its rectangle, with its elements, its rasters
// and the PDF library's page it reads from.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/box.hpp"
#include "page/cells.hpp"

namespace tessarik {

class Page : public Box {
public:
    py::object meta_list;                // the page's elements, in page order
    py::object doc;                      // the owning Document or None; not owned
    py::object index;                    // 0-based page number in doc
    py::object rotate = py::int_(0);     // degrees
    py::object scale = py::int_(1);      // image rows per page unit on OCR pages
    py::object own = py::none();         // the PDF library's page, or None
    py::object is_ocr = py::bool_(false);
    py::object grid = py::none();        // ruling raster

    // Page(doc, index, *args): the rectangle from args as for a box without characters;
    // `own` is doc[index] when there is a document (its error passes through).
    Page(py::handle doc, py::handle index, const py::tuple& coords);

    // The text raster (`binary`). Nothing in the analysis reads the PDF road's text raster,
    // and a page-sized array of 64-bit cells would be most of what a kept page costs, so the
    // analysis only records the cells it paints (defer_binary); the raster is painted from
    // them when first read and kept from then on, the same array at every read.
    py::object binary();
    void set_binary(py::object raster);
    // The text raster of rows x cols cells, 1 on the given cells (clamped to it), to be
    // painted when first read; replaces the raster the page held.
    void defer_binary(std::int64_t rows, std::int64_t cols, std::vector<CellBox> cells);

    // `chars` becomes the characters of all elements, element by element.
    void fresh();

    int visit_refs(visitproc visit, void* arg) const override;
    void clear_refs() override;

private:
    struct DeferredRaster {
        std::int64_t rows = 0, cols = 0;
        std::vector<CellBox> cells;
    };
    py::object binary_ = py::none();
    std::optional<DeferredRaster> deferred_binary_;
};

// The page record: the page's rounded rectangle, "type", "scale", "index", "rotate" and its
// elements' records; and the page rebuilt from one (no document, elements without a page).
py::dict page_record(py::handle self);
py::object load_page(py::handle cls, py::handle j);

// Debug views: the render shown in the image viewer (titled with the page index) or written
// as PNG, and a rectangle drawn on top of the PDF page's content.
void show_page(py::handle self);
void save_page(py::handle self, py::handle file_name);
void draw_rect(py::handle self, py::handle rect, py::handle color, py::handle fill);

}  // namespace tessarik
