// The one place that knows the PDF library's (PyMuPDF's) current call forms. Everything else
// in the library goes through these functions, so a new PyMuPDF release changes this file
// only. Errors of the library pass through unchanged.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/quarter_turn.hpp"

namespace tessarik::pymupdf {

namespace py = pybind11;

// The library's module object.
py::object module();

// The page `index` of a document, as `doc[index]`. PyMuPDF brings a negative index into range
// by adding the page count until it is not negative, which never ends on a document without
// pages; the same result is computed here at once, and an empty document raises IndexError.
py::object page_at(py::handle doc, py::handle index);

// The rendering transform used when a caller gives none: zoom 3 both ways, no rotation.
py::object zoom3_matrix();

// Page operations. `page` is the library's page object; None raises AttributeError naming
// the operation, as any attribute lookup on None does.
py::object raw_text(py::handle page, py::handle clip);  // the "rawdict" of a clip rectangle
// The "lines" of every block of the "rawdict" of a clip rectangle, in block order, an image
// block giving an empty list: what raw_text(page, clip) holds, without the cost of encoding
// every image of the page into its image blocks (which a clipped extraction reports even far
// outside the clip).
py::list raw_block_lines(py::handle page, py::handle clip);
// The turn from the frame in which the library reports a page's text, drawings and images
// (the unrotated page) to the frame in which the page is displayed: the page's rotation
// matrix, the identity on a page that is not rotated.
QuarterTurn page_turn(py::handle page);
// A rectangle turned by `turn`, as the library's Rect (the rectangle itself for the identity).
py::object turned_rect(py::handle rect, const QuarterTurn& turn);
// The raw text dictionary of the whole page, from a text page made with no flags (no image
// blocks, characters outside the page kept), in the unrotated frame.
py::object page_raw_dict(py::handle page);
// The same read in the frame `turn` leads to, `unturned` being page_raw_dict's reading: made
// through the turn, so that lines and blocks are grouped as that frame reads, with the
// characters' boxes (and origins) those of `unturned` turned wherever the two readings pair
// up character by character, the turned reading's own elsewhere.
py::object turned_raw_dict(py::handle page, py::handle unturned, const QuarterTurn& turn);
// The lines of a raw text dictionary, each with its writing direction ("dir"; none without
// one) and the number of its characters.
std::vector<WrittenLine> written_lines(py::handle raw);
// Turns raw text in place: every box ("bbox"), origin and writing direction ("dir") of the
// lines of `line_lists` (each the "lines" of a raw text block, in the dictionary's form), of
// their spans and of their characters. Each mapping is turned once however often it is
// reached (the parts of a block cut in two share its characters).
void turn_raw_lines(py::handle line_lists, const QuarterTurn& turn);
// The page's images: items whose first entry is the image's cross-reference number.
py::object image_list(py::handle page);
// The rectangles where the image with cross-reference number `xref` is drawn on the page, in
// drawing order; empty when it is listed but never drawn.
py::object image_rects(py::handle page, py::handle xref);
// Where each of the given images is drawn on the page, one entry per cross-reference number in
// the order given: the rectangles (x0, y0, x1, y1), turned by `turn`, and why the library
// cannot decode the image, if it cannot. The library finds an image at every place where an
// image with the same pixels is drawn (image_rects); here each place goes to the first of the
// images found there only, so that two objects with equal pixels make one picture per place
// while different images drawn at one rectangle keep a picture each. Found from one text page
// of the page's images, decoding an image only where its pixels must be compared. Page objects
// other than the library's own are searched one image at a time, and there a rectangle an
// earlier image took is not given again.
// An image the library cannot load (a width of 0, JPX data without its header) is drawn
// nowhere by it: its places are found on a copy of the page where a decodable stand-in takes
// its place. One that loads but whose pixels cannot be decoded is found where it is drawn, its
// pixels equal to no other image's, and is reported when its pixels had to be compared.
struct ImagePlaces {
    std::vector<std::array<double, 4>> rects;
    std::optional<std::string> undecodable;  // the library's message
};
std::vector<ImagePlaces> image_rects_by_xref(py::handle page, const std::vector<py::object>& xrefs,
                                             const QuarterTurn& turn);
// Whether an error is one the PDF library (MuPDF) raises for the data it reads: a damaged or
// unsupported object, a limit reached (and the argument errors its decoders raise on damaged
// image data); not its errors of the system (out of memory), an abort or a request to try
// later.
bool is_library_error(const py::error_already_set& e);
// The page's vector drawings, each a mapping with "rect" (x0, y0, x1, y1), "fill" (colour
// components, or None) and the "items" of its path, rectangle and path turned by `turn`.
py::object drawings(py::handle page, const QuarterTurn& turn);
py::object get_text(py::handle page, py::handle option, py::handle clip, py::handle flags);
py::object get_textpage(py::handle page, py::handle clip, py::handle flags);
py::object get_pixmap(py::handle page, py::handle matrix, py::handle clip);
// A region given in the unrotated frame (text, drawings and elements), as the page displays
// it: the frame in which a render reads its clip. Unchanged on a page that is not rotated.
py::object displayed_rect(py::handle page, py::handle rect);
// The rendering transform that gives a region of the page at zoom 3 as it stands in `frame`,
// a turn of the unrotated page (the page's own turn: as displayed; the identity: upright as
// the content stands in the unrotated page), for a clip given as the page displays it; the
// default transform when `frame` is the page's own turn.
py::object zoom3_matrix_in(py::handle page, const QuarterTurn& frame);
py::object annots(py::handle page, py::handle types);
py::object widgets(py::handle page, py::handle types);
py::object links(py::handle page, py::handle kinds);
py::object get_links(py::handle page);
py::object update_link(py::handle page, py::handle lnk);
py::object insert_link(py::handle page, py::handle lnk, py::handle mark);
py::object insert_text(py::handle page, py::handle point, py::handle text, py::handle fontsize,
                       py::handle color, py::handle fill);
py::object insert_textbox(py::handle page, py::handle rect, py::handle buffer, py::handle fontsize,
                          py::handle color, py::handle fill);
py::object insert_image(py::handle page, py::handle rect, py::handle filename, py::handle pixmap,
                        py::handle stream);
py::object new_shape(py::handle page);
py::object search_for(py::handle page, py::handle text, py::handle quads, py::handle clip);
py::object write_text(py::handle page, py::handle rect, py::handle writers, py::handle color);

// Documents. `doc` is an instance of the library's document class (or of a subclass); the
// document operations below call the library's own versions, never a subclass's override.
// Initialises `doc` as a PDF from a file name or from bytes (both None: a new empty PDF).
void open_pdf(py::handle doc, py::handle filename, py::handle stream);
bool needs_pass(py::handle doc);
// Whether the document is still encrypted (locked): `needs_pass` stays true after a
// successful authentication, this does not.
bool is_locked(py::handle doc);
void authenticate(py::handle doc, py::handle password);
bool is_pdf(py::handle doc);
py::object name(py::handle doc);
py::object metadata(py::handle doc);
void save(py::handle doc, py::handle filename, py::handle garbage, py::handle deflate,
          py::handle clean, const py::kwargs& more);
py::object get_toc(py::handle doc);
py::object set_toc(py::handle doc, py::handle toc);  // entries on a pageless PDF: ValueError
py::object pdf_catalog(py::handle doc);
py::object new_page(py::handle doc, py::handle pno, py::handle width, py::handle height);
py::object insert_pdf(py::handle doc, py::handle source, py::handle from_page);
// Any document the library can open from a path (images included, their type recognised by
// the library), its first page's rectangle, the PDF conversion of it (the PDF's bytes), and
// closing it.
py::object open_document(py::handle path);
py::object first_page_rect(py::handle doc);
py::object convert_to_pdf(py::handle doc);
void close(py::handle doc);
// Page `pno` of `source` shown on `page` inside `rect` (the source page is copied, so the
// source may be closed afterwards).
void show_pdf_page(py::handle page, py::handle rect, py::handle source, py::handle pno);
py::object rect_width(py::handle rect);
py::object rect_height(py::handle rect);
// Content streams: the first content stream's xref of a page (None without one), a stream's
// bytes (None when the xref is no stream), and its replacement.
py::object first_content_xref(py::handle page);
py::object xref_stream(py::handle doc, py::handle xref);
void update_stream(py::handle doc, py::handle xref, py::handle data);

// Page facts for the page loop and the outlines.
py::object page_number(py::handle page);
py::object page_irect(py::handle page);  // the page rectangle rounded outwards
py::object page_rotation(py::handle page);
// The page rectangle in the unrotated frame that text, drawings and shapes use: the page's
// rectangle turned back by page_turn (the rectangle itself on a page that is not rotated).
py::object page_frame(py::handle page);
// Text and image blocks as (x0, y0, x1, y1, text, number, type) tuples; type 1 is an image.
py::object text_blocks(py::handle page);
// The rectangles of the page's vector drawings and of every placement of its images (those of
// an image the library cannot load found as image_rects_by_xref finds them).
py::list drawing_rects(py::handle page);
py::list image_rects(py::handle page);

// Shapes drawn into a page's content: the page's own new shape, rectangles on it, and the
// finish of each group (colours on the library's 0-1 scale, None for none).
py::object page_shape(py::handle page);
py::object rect(py::handle value);                 // the library's Rect of a rectangle-like value
py::object integer_rect(py::handle value);         // its IRect (rounded outwards)
void draw_rect(py::handle shape, py::handle rect);
void finish(py::handle shape, py::handle width, py::handle color, py::handle fill);
void finish_colour(py::handle shape, py::handle color, py::handle fill);  // the default width
void commit(py::handle shape);  // on top of the page's content

// Pixmaps.
py::object image_pixmap(py::handle doc, py::handle xref);  // an embedded image by xref
// PNG bytes. PNG holds grey and RGB only (with or without alpha): a pixmap in any other colour
// space (CMYK, Lab, separations, ICC-based ones) is converted to RGB first, keeping its alpha.
py::object pixmap_png(py::handle pix);
void pixmap_save(py::handle pix, py::handle file_name, py::handle format);
// Colour components of the pixmap's colour space, alpha excluded; 0 without a colour space.
long pixmap_components(py::handle pix);
// A copy of the pixmap in RGB, keeping its alpha channel.
py::object pixmap_to_rgb(py::handle pix);
// Whether the pixmap holds no pixel (a render clipped to a region outside the page).
bool pixmap_empty(py::handle pix);
// Raw samples and their layout, for handing the pixels to the image library.
py::object pixmap_samples(py::handle pix);
py::object pixmap_size(py::handle pix);  // (width, height)
bool pixmap_alpha(py::handle pix);

}  // namespace tessarik::pymupdf
