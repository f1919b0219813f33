// ImageLayout: the analysis state of one page image on the OCR road, or of one column strip
// of it.
//
// Every image and mask is a numpy array held as a Python object, so that the caller, the
// raster windows of tables and finally the page see the very arrays the analysis writes.
// Kernels reach the pixels through cv::Mat headers (imagelayout/mat_bridge.hpp). Fields, all
// masks H x W with rows along y, in pixels of this object's own image:
//
//   img           uint8 H x W x 3, blue-green-red: the array passed in (never copied, never
//                 changed by this class) or the image read from the file; a strip's is a view
//                 onto its parent's img (all rows, columns l .. r-1)
//   binary        uint8 0/1 ink mask, computed by the constructor from img. Every object has
//                 its own, framed white 10 pixels deep along its own four edges (a strip's
//                 cut edges included); it is not a slice of the parent's
//   rows, cols    H and W
//   meta_list     the elements found in the image: a new empty list until the layout fills it
//   page          the Page shown, or None; the constructor sets page.scale = rows / page.height
//   grid_row      uint8 0/1 horizontal rules, thickened (recognize_row); unset until then
//   grid_col      uint8 0/1 vertical rules, thickened (recognize_column); unset until then
//   grid          None, then int64 0/1 ruling-line mask (recognize_table): the union of the
//                 rule masks and the joining column rules of short tables (joining_rules).
//                 It is the object's one ruling raster: tables found later draw their
//                 borders and separators into it through windows onto it, and the page
//                 adopts it when the image forms one strip. Rebuilt (and so cleared of all
//                 drawings) by every recognize_table
//   block_binary  None, then uint8 0/1 text-block mask (recognize_table): ink minus rules,
//                 blurred and smeared so that the letters of a line merge
//   drawn_rules   nothing, then the boxes of the column rules, grid_col's and the joining
//                 ones (recognize_table). Not a Python field: the tables take the ones under
//                 them, to tell the rules printed on the page from the separators drawn into
//                 grid
//
// Calling order: recognize_row and recognize_column (either order), then recognize_table.
// Each recognize_* makes new arrays and assigns them; none writes into an earlier mask. Then
// find_tables and layout_no_line on the same object, which draw into grid. layout_parse runs
// all of these on every column strip of the page image and fills meta_list; fill_boxs pours
// the OCR text boxes into meta_list's elements.
//
// Tables keep windows (numpy views) onto the masks of the object they were found in: a ruled
// table onto grid and block_binary, a borderless one onto grid and the working mask of its
// layout_no_line call. The windows keep those arrays alive after the strip objects are gone.
//
// Steps that work on a mask take a header over the field's array and give their result a new
// array: `ArrayMat blocks = mask_mat(block_binary, "block_binary");` to read,
// `NewMask out(h, w); kernel(blocks.mat(), out.mat); field = out.checked_array();` to make
// one. The masks that outlive the analysis (grid, block_binary, the working masks borderless
// tables view) are made in matrices of their own and only their marks copied into zeroed
// memory (kept_mask, copy_marks), so that a kept page takes memory only where they hold
// rules or text. Raster windows for tables onto `grid` are numpy slices of it (writes land in
// `grid`).
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/cell_box.hpp"
#include "core/serializable.hpp"

namespace tessarik {

class ImageLayout : public Serializable {
public:
    py::object img;
    py::object binary;
    std::int64_t rows = 0;
    std::int64_t cols = 0;
    py::object meta_list;
    py::object page;
    py::object grid = py::none();
    py::object block_binary = py::none();
    std::optional<std::vector<CellBox>> drawn_rules;
    py::object grid_row;  // null until recognize_row
    py::object grid_col;  // null until recognize_column

    // ImageLayout(img_path, img=None, page=None): the file is read (always as 8-bit colour)
    // only when `img` is None; an unreadable file is an OSError naming it.
    ImageLayout(py::handle img_path, py::handle img, py::handle page);

    void recognize_row();
    void recognize_column();
    void recognize_table();

    // The column strips: new objects over views of img, left to right, or [self] when the
    // image forms one strip. `mask` is the ink mask to profile (the driver passes binary after
    // clearing the pictures from it).
    py::list split_columns(py::handle self, py::handle mask) const;

    // Crossings of grid_row and grid_col as (x, y) tuples; [] when no rule crosses another.
    py::list recognize_point() const;

    // The ruled tables of this object's masks (recognize_table first), laid out, in the order
    // found; a line-like table below a table may be merged into it instead.
    py::list find_tables();

    // The borderless tables and paragraphs of a text-block mask of this object's shape, in the
    // order they were closed, and the working mask their tables' text windows view.
    // `block_binary_in` is only read; the tables' rules are drawn into grid.
    struct Borderless {
        py::list elements;
        py::object working;
    };
    Borderless layout_no_line(py::handle block_binary_in);

    // The whole page: pictures (whitened out of img and binary), column strips, and on each
    // strip its ruled and borderless tables and paragraphs, in page pixels, into meta_list.
    // `self` is this object's Python object (the one strip of a page that is not split).
    void layout_parse(py::handle self);

    // Distributes OCR text boxes into the elements of meta_list (a box no element holds
    // becomes a one-line paragraph of its own, inserted in reading order), then lays out the
    // tables and replaces line-like tables and one-line numbered paragraphs in place.
    void fill_boxs(py::handle boxs);

    // The rule masks, or AttributeError naming the one not yet made.
    const py::object& grid_row_or_raise() const;
    const py::object& grid_col_or_raise() const;

    int visit_refs(visitproc visit, void* arg) const override;
    void clear_refs() override;
};

// Picture regions of an 8-bit 0/1 mask as [x0, y0, x1, y1] lists (x1, y1 one past the end).
py::list find_graph(py::handle gray);

// Runs of sorted values (ImageLayout._consecutive): sorts `data` in place and cuts it where
// neighbours differ by more than `stepsize`; the pieces are numpy arrays.
py::list consecutive(py::handle data, py::handle stepsize);

}  // namespace tessarik
