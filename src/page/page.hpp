// Page: one page of the document, the box of its rectangle, with its elements, its rasters
// and the PDF library's page it reads from. As a PageReading it keeps the turn its analysis read
// it in, which its elements read through it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/box.hpp"
#include "elements/page_reading.hpp"
#include "page/cells.hpp"

namespace tessarik {

class Page : public Box, public PageReading {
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

    // The text raster (`binary`). A page keeps it for its whole life, and a page-sized array
    // takes memory for every memory page that holds text: most of what a kept page would cost.
    // So the analysis records the raster's marked cells instead (defer_binary): the PDF road's
    // text raster, which nothing in the analysis reads, and on the OCR road the text-block
    // mask, unless a table's text window views it. The raster is painted from the record into
    // zeroed memory when first read and kept from then on, the same array at every read.
    py::object binary();
    void set_binary(py::object raster);
    // The raster to be painted when first read (marks off it are dropped); replaces the raster
    // the page held.
    void defer_binary(MarkedRaster raster);
    // The int64 text raster of rows x cols cells, 1 on the given cells.
    void defer_binary(std::int64_t rows, std::int64_t cols, const std::vector<CellBox>& cells);

    // `chars` becomes the characters of all elements, element by element.
    void fresh();

    int visit_refs(visitproc visit, void* arg) const override;
    void clear_refs() override;

private:
    py::object binary_ = py::none();
    std::optional<MarkedRaster> deferred_binary_;
};

// Whether `page`'s exports show its elements a quarter turned from the frame they are given
// in (the unrotated frame of the page's raw text): when its analysis read it in a quarter
// turn; for a page not analysed here (rebuilt from its record, or any object with the page's
// fields), when its `rotate` is a quarter turn and it took the PDF road (not OCR, `scale` 1).
bool shown_quarter_turned(py::handle page);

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
