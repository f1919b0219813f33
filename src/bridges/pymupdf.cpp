#include "bridges/pymupdf.hpp"

#include <pybind11/gil_safe_call_once.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace tessarik::pymupdf {

using namespace py::literals;

py::object module() { return py::module_::import("pymupdf"); }

py::object zoom3_matrix() { return module().attr("Matrix")(3, 3).attr("prerotate")(0); }

py::object raw_text(py::handle page, py::handle clip) {
    return page.attr("get_text")("rawdict", "clip"_a = clip);
}

namespace {

// The "lines" of every block of an extracted text dictionary, an empty list for a block
// without them (an image block).
py::list lines_of_blocks(py::handle dict) {
    py::list out;
    for (py::handle block : dict[py::str("blocks")]) {
        if (block.contains("lines"))
            out.append(block[py::str("lines")]);
        else
            out.append(py::list());
    }
    return out;
}

// What the faster roads through PyMuPDF's low-level layer need of it: the MuPDF binding, the
// library's own builder of a text line's spans, its page class, the numbers
// of the block kinds, its messages for a wrong image number. None when the installed release
// lacks any of them; the library's own roads are used then.
struct LowLevel {
    py::object page_type, mupdf, make_spanlist, rect, as_pdf;
    py::object rawdict_flags, preserve_images;
    py::object infinite_irect;  // MuPDF's own infinite rectangle, for whole images
    long text_block = 0, image_block = 0;
    std::string bad_xref, no_image;
};

const std::optional<LowLevel>& low_level() {
    PYBIND11_CONSTINIT static py::gil_safe_call_once_and_store<std::optional<LowLevel>> storage;
    return storage
        .call_once_and_store_result([]() -> std::optional<LowLevel> {
            try {
                py::object lib = module();
                py::object mupdf = lib.attr("mupdf");
                py::object lo = lib.attr("FZ_MIN_INF_RECT"), hi = lib.attr("FZ_MAX_INF_RECT");
                return LowLevel{lib.attr("Page"),
                                mupdf,
                                lib.attr("extra").attr("JM_make_spanlist"),
                                lib.attr("Rect"),
                                lib.attr("_as_pdf_document"),
                                lib.attr("TEXTFLAGS_RAWDICT"),
                                lib.attr("TEXT_PRESERVE_IMAGES"),
                                mupdf.attr("FzIrect")(lo, lo, hi, hi),
                                mupdf.attr("FZ_STEXT_BLOCK_TEXT").cast<long>(),
                                mupdf.attr("FZ_STEXT_BLOCK_IMAGE").cast<long>(),
                                lib.attr("MSG_BAD_XREF").cast<std::string>(),
                                lib.attr("MSG_IS_NO_IMAGE").cast<std::string>()};
            } catch (py::error_already_set& e) {
                if (!e.matches(PyExc_AttributeError)) throw;
                return std::nullopt;
            }
        })
        .get_stored();
}

bool truth(const py::object& o) { return PyObject_IsTrue(o.ptr()) == 1; }

}  // namespace

namespace {

// The library's text page of the page, or of a clip of it (a rectangle, or none), with flags.
py::object text_page(py::handle page, py::handle clip, py::handle flags) {
    return page.attr("get_textpage")("clip"_a = clip, "flags"_a = flags);
}

// Calls f with every item of a container of the low-level layer. Its iterators step past
// their end when asked for another item after the last, as a range-for over a pybind11
// iterator does at the end; Python's own loop (and this one) never asks again.
template <class F>
void for_each_item(py::handle container, F&& f) {
    py::iterator it = py::iter(container);
    while (PyObject* item = PyIter_Next(it.ptr())) f(py::reinterpret_steal<py::object>(item));
    if (PyErr_Occurred()) throw py::error_already_set();
}

// Whether two rectangles of the low-level layer share an inner point (as the dictionary
// builder tests a text block against the clip).
bool rects_overlap(py::handle a, py::handle b) {
    auto v = [](py::handle r, const char* name) { return r.attr(name).cast<double>(); };
    return !(v(a, "x0") >= v(b, "x1") || v(a, "y0") >= v(b, "y1") || v(a, "x1") <= v(b, "x0") ||
             v(a, "y1") <= v(b, "y0"));
}

// The line dictionaries of one text block, built as the library's dictionary builder builds
// them: lines outside the clip left out, the spans from the library's own span builder.
py::list text_block_lines(const LowLevel& layer, py::handle block, py::handle clip_rect,
                          bool infinite, py::handle buffer) {
    const py::object& mupdf = layer.mupdf;
    py::list lines;
    for_each_item(block, [&](const py::object& line) {
        py::object raw = line.attr("m_internal");
        if (!infinite &&
            truth(mupdf.attr("fz_is_empty_rect")(mupdf.attr("fz_intersect_rect")(
                clip_rect, mupdf.attr("FzRect")(raw.attr("bbox"))))))
            return;
        py::dict entry;
        py::object bounds = layer.make_spanlist(entry, line, true, buffer, clip_rect);
        entry["wmode"] = raw.attr("wmode");
        py::object dir = raw.attr("dir");
        entry["dir"] = py::make_tuple(dir.attr("x"), dir.attr("y"));
        entry["bbox"] = py::make_tuple(bounds.attr("x0"), bounds.attr("y0"), bounds.attr("x1"),
                                       bounds.attr("y1"));
        lines.append(entry);
    });
    return lines;
}

}  // namespace

py::list raw_block_lines(py::handle page, py::handle clip) {
    const auto& layer = low_level();
    // Other page objects (stand-ins, wrappers) are asked through the library's own road.
    if (!layer || !py::isinstance(page, layer->page_type))
        return lines_of_blocks(raw_text(page, clip));
    const py::object& mupdf = layer->mupdf;
    py::object rect = layer->rect(clip);
    // An inverted rectangle holds nothing, images included: no need to run the page for it.
    if (rect.attr("x0").cast<double>() > rect.attr("x1").cast<double>() ||
        rect.attr("y0").cast<double>() > rect.attr("y1").cast<double>())
        return py::list();
    // The text page of the clip as get_text("rawdict", clip=...) makes it.
    py::object textpage = text_page(page, rect, layer->rawdict_flags);
    py::object stext = textpage.attr("this");
    py::object clip_rect = mupdf.attr("FzRect")(stext.attr("m_internal").attr("mediabox"));
    const bool infinite = truth(mupdf.attr("fz_is_infinite_rect")(clip_rect));
    py::object buffer = mupdf.attr("fz_new_buffer")(128);
    py::list out;
    bool known = true;
    for_each_item(stext, [&](const py::object& block) {
        py::object raw = block.attr("m_internal");
        const long kind = raw.attr("type").cast<long>();
        py::object bbox = mupdf.attr("FzRect")(raw.attr("bbox"));
        if (kind == layer->text_block) {
            if (infinite || rects_overlap(clip_rect, bbox))
                out.append(text_block_lines(*layer, block, clip_rect, infinite, buffer));
        } else if (kind == layer->image_block) {
            // An image block holds no lines; only its place in the block order counts.
            if (infinite || truth(mupdf.attr("fz_contains_rect")(clip_rect, bbox)))
                out.append(py::list());
        } else {
            known = false;
        }
    });
    // Block kinds this road does not know (structure, vectors): the library's own road.
    if (!known) return lines_of_blocks(raw_text(page, clip));
    return out;
}

QuarterTurn page_turn(py::handle page) {
    if (page.attr("rotation").cast<long>() % 360 == 0) return {};
    py::object m = page.attr("rotation_matrix");
    auto entry = [&](const char* name) { return m.attr(name).cast<double>(); };
    // The library's rotations are quarter turns; anything else is read unturned.
    return QuarterTurn::from_matrix(entry("a"), entry("b"), entry("c"), entry("d"), entry("e"),
                                    entry("f"))
        .value_or(QuarterTurn{});
}

namespace {

double number_at(py::handle seq, int i) {
    // The library gives boxes, points and directions as tuples of floats, read for every
    // character of a page: those are read directly.
    PyObject* s = seq.ptr();
    if (PyTuple_Check(s) && i < PyTuple_GET_SIZE(s)) {
        PyObject* v = PyTuple_GET_ITEM(s, i);
        if (PyFloat_CheckExact(v)) return PyFloat_AS_DOUBLE(v);
    }
    return py::float_(seq[py::int_(i)]).cast<double>();
}

std::array<double, 4> four_numbers(py::handle seq) {
    return {number_at(seq, 0), number_at(seq, 1), number_at(seq, 2), number_at(seq, 3)};
}

py::tuple turned_edges(py::handle rect, const QuarterTurn& turn) {
    const auto [x0, y0, x1, y1] = turn.edges(four_numbers(rect));
    return py::make_tuple(x0, y0, x1, y1);
}

py::tuple turned_point(py::handle point, const QuarterTurn& turn) {
    const auto [x, y] = turn.point(number_at(point, 0), number_at(point, 1));
    return py::make_tuple(x, y);
}

py::handle interned(const char* key) { return PyUnicode_InternFromString(key); }

// The keys of the raw text dictionary, interned once: they are looked up for every character
// of a page.
struct RawKeys {
    py::handle blocks = interned("blocks"), lines = interned("lines"),
               spans = interned("spans"), chars = interned("chars"), c = interned("c"),
               bbox = interned("bbox"), origin = interned("origin"), dir = interned("dir");
};
const RawKeys& raw_keys() {
    static const RawKeys keys;
    return keys;
}

// The value under `key` of one of the dictionary's own mappings; null when it has none, or
// when `d` is anything else a caller put among them.
py::handle item(py::handle d, py::handle key) {
    if (!PyDict_Check(d.ptr())) return nullptr;
    PyObject* v = PyDict_GetItemWithError(d.ptr(), key.ptr());
    if (!v && PyErr_Occurred()) throw py::error_already_set();
    return v;
}

void set_item(py::handle d, py::handle key, const py::object& value) {
    if (PyDict_SetItem(d.ptr(), key.ptr(), value.ptr()) != 0) throw py::error_already_set();
}

// Turns raw text lines in place, each mapping once.
class RawTextTurner {
public:
    explicit RawTextTurner(const QuarterTurn& turn) : turn_(turn) {}

    void lines(py::handle lines) {
        const RawKeys& key = raw_keys();
        for (py::handle line : lines) {
            if (!first_visit(line)) continue;
            turn_box(line);
            if (py::handle dir = item(line, key.dir)) {
                const auto [dx, dy] = turn_.direction(number_at(dir, 0), number_at(dir, 1));
                set_item(line, key.dir, py::make_tuple(dx, dy));
            }
            py::handle spans = item(line, key.spans);
            if (!spans) continue;
            for (py::handle span : spans) {
                if (!first_visit(span)) continue;
                turn_box(span);
                turn_origin(span);
                py::handle chars = item(span, key.chars);
                if (!chars) continue;
                for (py::handle ch : chars)
                    if (first_visit(ch)) {
                        turn_box(ch);
                        turn_origin(ch);
                    }
            }
        }
    }

private:
    // Only the dictionary's own mappings are turned; anything else a caller put among them is
    // left as it is.
    bool first_visit(py::handle d) {
        return PyDict_Check(d.ptr()) && seen_.insert(d.ptr()).second;
    }
    void turn_box(py::handle d) {
        const py::handle key = raw_keys().bbox;
        if (py::handle bbox = item(d, key)) set_item(d, key, turned_edges(bbox, turn_));
    }
    void turn_origin(py::handle d) {
        const py::handle key = raw_keys().origin;
        if (py::handle origin = item(d, key)) set_item(d, key, turned_point(origin, turn_));
    }

    const QuarterTurn& turn_;
    std::set<PyObject*> seen_;
};

}  // namespace

py::object turned_rect(py::handle rect, const QuarterTurn& turn) {
    if (turn.identity()) return py::reinterpret_borrow<py::object>(rect);
    return module().attr("Rect")(turned_edges(rect, turn));
}

namespace {

// The turn as the library's Matrix.
py::object turn_matrix(const QuarterTurn& turn) {
    const auto [a, b, c, d, e, f] = turn.matrix();
    return module().attr("Matrix")(a, b, c, d, e, f);
}

// The characters of a raw text dictionary in reading order (block, line, span); nothing when
// a line has no spans or a span no characters, where the reading order cannot be told. Each
// is held: a page object's own reading may make its characters as they are iterated.
std::optional<std::vector<py::object>> dict_chars(py::handle dict) {
    const RawKeys& key = raw_keys();
    const py::handle blocks = item(dict, key.blocks);
    if (!blocks) return std::nullopt;
    std::vector<py::object> out;
    for (py::handle block : blocks) {
        const py::handle lines = item(block, key.lines);
        if (!lines) continue;  // an image block
        for (py::handle line : lines) {
            const py::handle spans = item(line, key.spans);
            if (!spans) return std::nullopt;
            for (py::handle span : spans) {
                const py::handle chars = item(span, key.chars);
                if (!chars) return std::nullopt;
                for (py::handle ch : chars)
                    out.push_back(py::reinterpret_borrow<py::object>(ch));
            }
        }
    }
    return out;
}

// A character's box as four numbers; nothing without one.
std::optional<std::array<double, 4>> char_box(py::handle ch) {
    const py::handle bbox = item(ch, raw_keys().bbox);
    if (!bbox) return std::nullopt;
    return four_numbers(bbox);
}

// The library computes a character's box in single precision in the frame it reads in, so a
// reading made through a turn places the characters a few hundred-thousandths of a point off
// the turned boxes of the page's own reading. Both readings hold the same characters in the
// same order (the library groups them differently, never reorders them): each character of
// `shown` takes the turned box and origin of its twin in `unturned`, so that turned back it is
// exactly the character the page's raw text holds. Nothing changes where the two readings do
// not pair up, or where either lacks what pairing reads.
void take_unturned_boxes(py::handle shown, py::handle unturned, const QuarterTurn& turn) {
    constexpr double kSamePlace = 0.01;
    const RawKeys& key = raw_keys();
    const auto own = dict_chars(unturned), turned = dict_chars(shown);
    if (!own || !turned || own->size() != turned->size()) return;
    std::vector<std::array<double, 4>> boxes;
    boxes.reserve(own->size());
    for (std::size_t i = 0; i < own->size(); ++i) {
        const py::handle a = item((*own)[i], key.c), b = item((*turned)[i], key.c);
        if (!a || !b) return;
        const int same = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
        if (same < 0) throw py::error_already_set();
        const auto own_box = char_box((*own)[i]), found = char_box((*turned)[i]);
        if (!same || !own_box || !found) return;
        const std::array<double, 4> box = turn.edges(*own_box);
        for (int k = 0; k < 4; ++k)
            if (!(std::fabs(box[k] - (*found)[k]) <= kSamePlace)) return;
        boxes.push_back(box);
    }
    for (std::size_t i = 0; i < own->size(); ++i) {
        const auto& [x0, y0, x1, y1] = boxes[i];
        set_item((*turned)[i], key.bbox, py::make_tuple(x0, y0, x1, y1));
        if (py::handle origin = item((*own)[i], key.origin))
            set_item((*turned)[i], key.origin, turned_point(origin, turn));
    }
}

}  // namespace

py::object page_raw_dict(py::handle page) {
    return page.attr("get_textpage")().attr("extractRAWDICT")();
}

py::object turned_raw_dict(py::handle page, py::handle unturned, const QuarterTurn& turn) {
    // The library groups characters into lines and blocks along the way they run, and text
    // running up or down the unrotated page groups otherwise than the same text read across:
    // the text page is made through the turn, as the displayed page reads. Its bounds, which
    // decide the characters left off as lying outside the page, are the page's turned too.
    py::object bounds = turned_rect(page_frame(page), turn);
    py::object shown = page.attr("get_textpage")("clip"_a = bounds, "matrix"_a = turn_matrix(turn))
                           .attr("extractRAWDICT")();
    take_unturned_boxes(shown, unturned, turn);
    return shown;
}

std::vector<WrittenLine> written_lines(py::handle raw) {
    const RawKeys& key = raw_keys();
    std::vector<WrittenLine> out;
    const py::handle blocks = item(raw, key.blocks);
    if (!blocks) return out;
    for (py::handle block : blocks) {
        const py::handle lines = item(block, key.lines);
        if (!lines) continue;
        for (py::handle line : lines) {
            WrittenLine written;
            if (py::handle dir = item(line, key.dir))
                written.dx = number_at(dir, 0), written.dy = number_at(dir, 1);
            if (py::handle spans = item(line, key.spans))
                for (py::handle span : spans)
                    if (py::handle chars = item(span, key.chars)) written.chars += py::len(chars);
            out.push_back(written);
        }
    }
    return out;
}

void turn_raw_lines(py::handle line_lists, const QuarterTurn& turn) {
    if (turn.identity()) return;
    RawTextTurner turner(turn);
    for (py::handle lines : line_lists) turner.lines(lines);
}

py::object image_list(py::handle page) { return page.attr("get_images")(); }

py::object image_rects(py::handle page, py::handle xref) {
    return page.attr("get_image_rects")(xref);
}

namespace {

// An image drawn on the page: the image itself, which object it is, and its rectangle.
struct DrawnImage {
    py::object image;
    std::uintptr_t id;
    std::array<double, 4> rect;
};

std::uintptr_t image_id(py::handle image) {
    return image.attr("m_internal_value")().cast<std::uintptr_t>();
}

// The images of the page's text page with images, in block order; nothing when the page holds
// blocks of another kind, which the library's own search then handles.
std::optional<std::vector<DrawnImage>> drawn_images(const LowLevel& layer, py::handle page) {
    py::object textpage = text_page(page, py::none(), layer.preserve_images);
    std::vector<DrawnImage> out;
    bool known = true;
    for_each_item(textpage.attr("this"), [&](const py::object& block) {
        py::object raw = block.attr("m_internal");
        const long kind = raw.attr("type").cast<long>();
        if (kind == layer.text_block) return;
        if (kind != layer.image_block) {
            known = false;
            return;
        }
        py::object image = block.attr("i_image")();
        py::object box = raw.attr("bbox");
        out.push_back({image, image_id(image),
                       {box.attr("x0").cast<double>(), box.attr("y0").cast<double>(),
                        box.attr("x1").cast<double>(), box.attr("y1").cast<double>()}});
    });
    if (!known) return std::nullopt;
    return out;
}

// The image with cross-reference number `xref`, loaded as the library's Pixmap(doc, xref)
// loads it, with its errors for a number that names no object or no image.
py::object load_image(const LowLevel& layer, py::handle pdf, py::handle xref) {
    const py::object& mupdf = layer.mupdf;
    const long number = xref.cast<long>();
    if (number < 1 || number >= mupdf.attr("pdf_xref_len")(pdf).cast<long>())
        throw py::value_error(layer.bad_xref);
    py::object ref = mupdf.attr("pdf_new_indirect")(pdf, number, 0);
    const std::string subtype =
        mupdf.attr("pdf_to_name")(mupdf.attr("pdf_dict_gets")(ref, "Subtype")).cast<std::string>();
    if (subtype != "Image" && subtype != "Alpha" && subtype != "Luminosity")
        throw py::value_error(layer.no_image);
    return mupdf.attr("pdf_load_image")(pdf, ref);
}

}  // namespace

namespace {

// The message of a library error, without the exception's class name.
std::string reason_of(const py::error_already_set& e) { return py::str(e.value()); }

// Runs `read`, which reads an image; an error the library raises for a damaged object marks
// the image undecodable in `places` and gives false.
template <class Read>
bool readable(ImagePlaces& places, Read&& read) {
    try {
        read();
        return true;
    } catch (py::error_already_set& e) {
        if (!is_library_error(e)) throw;
        places.undecodable = reason_of(e);
        return false;
    }
}

// How an image is found where images are drawn: by its pixels, as the library finds images
// (two objects with equal pixels are one image), or as the very object only.
enum class Match { pixels, identity };

// Where each image is drawn on the page (image_rects_by_xref), an image the library cannot
// load being reported as undecodable, with no place.
std::vector<ImagePlaces> drawn_places(py::handle page, const std::vector<py::object>& xrefs,
                                      Match match = Match::pixels) {
    std::vector<ImagePlaces> out(xrefs.size());
    const auto& layer = low_level();
    std::optional<std::vector<DrawnImage>> drawn;
    if (layer && py::isinstance(page, layer->page_type)) drawn = drawn_images(*layer, page);
    if (!drawn) {
        // Other page objects (stand-ins, wrappers) and pages of unknown blocks: the library's
        // own search, one image at a time.
        std::set<std::array<double, 4>> placed;
        for (std::size_t i = 0; i < xrefs.size(); ++i) {
            py::object rects;
            if (!readable(out[i], [&] { rects = image_rects(page, xrefs[i]); })) continue;
            for (py::handle r : rects) {
                const std::array<double, 4> rect{
                    r.attr("x0").cast<double>(), r.attr("y0").cast<double>(),
                    r.attr("x1").cast<double>(), r.attr("y1").cast<double>()};
                // Only finite rectangles can be ordered in the set; no picture stands on others.
                const bool finite = std::all_of(rect.begin(), rect.end(),
                                                [](double v) { return std::isfinite(v); });
                if (finite && placed.insert(rect).second) out[i].rects.push_back(rect);
            }
        }
        return out;
    }
    const py::object& mupdf = layer->mupdf;
    // The library matches images by the MD5 digest of their decoded pixels. The same image
    // object always has the same pixels, so an image is decoded only when its pixels must be
    // compared with another object's; each one at most once. Pixels the library cannot decode
    // equal no other image's.
    struct Digest {
        std::optional<std::string> md5;
        std::string failure;  // why there is none
    };
    std::map<std::uintptr_t, Digest> digests;
    auto digest = [&](const py::object& image, std::uintptr_t id) -> const Digest& {
        auto it = digests.find(id);
        if (it != digests.end()) return it->second;
        Digest found;
        try {
            py::object scale =
                mupdf.attr("FzMatrix")(image.attr("w")(), 0, 0, image.attr("h")(), 0, 0);
            py::tuple made =
                mupdf.attr("fz_get_pixmap_from_image")(image, layer->infinite_irect, scale);
            py::bytes md5 = py::module_::import("builtins").attr("bytes")(
                mupdf.attr("fz_md5_pixmap2")(made[0]));
            found.md5 = std::string(md5);
        } catch (py::error_already_set& e) {
            if (!is_library_error(e)) throw;
            found.failure = reason_of(e);
        }
        return digests.emplace(id, std::move(found)).first->second;
    };
    auto same_pixels = [&](const py::object& a, std::uintptr_t a_id, const py::object& b,
                           std::uintptr_t b_id) {
        const Digest& da = digest(a, a_id);
        if (!da.md5) return false;
        const Digest& db = digest(b, b_id);
        return db.md5 && *da.md5 == *db.md5;
    };
    py::object pdf = layer->as_pdf(page.attr("parent"));
    std::vector<bool> taken(drawn->size(), false);
    for (std::size_t i = 0; i < xrefs.size(); ++i) {
        py::object image;
        if (!readable(out[i], [&] { image = load_image(*layer, pdf, xrefs[i]); })) continue;
        const std::uintptr_t id = image_id(image);
        for (std::size_t k = 0; k < drawn->size(); ++k) {
            const DrawnImage& d = (*drawn)[k];
            if (taken[k] || (d.id != id && (match == Match::identity ||
                                            !same_pixels(image, id, d.image, d.id))))
                continue;
            taken[k] = true;
            // Equal pixels drawn twice at one rectangle are one place.
            if (std::find(out[i].rects.begin(), out[i].rects.end(), d.rect) == out[i].rects.end())
                out[i].rects.push_back(d.rect);
        }
        // Found while comparing pixels: the image is placed, but cannot be shown.
        auto known = digests.find(id);
        if (known != digests.end() && !known->second.md5)
            out[i].undecodable = known->second.failure;
    }
    return out;
}

// A stand-in for an image the library cannot load: a 2 x 2 RGB image whose pixels spell the
// library's name and the stand-in's number, so that it matches no image of the page and no
// other stand-in.
constexpr const char* kStandInDict =
    "<</Type/XObject/Subtype/Image/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceRGB>>";

py::bytes stand_in_pixels(std::uint32_t number) {
    std::string pixels = "tessarik";
    for (int shift = 0; shift < 32; shift += 8)
        pixels.push_back(static_cast<char>((number >> shift) & 0xFF));
    return py::bytes(pixels);
}

// The places of the images in `lost` on a copy of the page in a new document, where each of
// them is replaced by a decodable stand-in: the copy takes the page's objects through one
// graft map, which names each image's copy. A stand-in's pixels equal no other image's, so it
// is found as the very object: no other image of the page is decoded to compare.
std::vector<ImagePlaces> stand_in_places(const LowLevel& layer, py::handle page,
                                         const std::vector<py::object>& lost) {
    const py::object& mupdf = layer.mupdf;
    py::object copy = module().attr("open")();
    py::object source = layer.as_pdf(page.attr("parent"));
    py::object graft = mupdf.attr("pdf_new_graft_map")(layer.as_pdf(copy));
    std::vector<py::object> stand_ins;
    for (const py::object& xref : lost) {
        py::object copied = mupdf.attr("pdf_graft_mapped_object")(
            graft, mupdf.attr("pdf_new_indirect")(source, xref, 0));
        py::object number = mupdf.attr("pdf_to_num")(copied);
        copy.attr("update_object")(number, kStandInDict);
        copy.attr("update_stream")(
            number, stand_in_pixels(static_cast<std::uint32_t>(stand_ins.size())),
            "compress"_a = false);
        stand_ins.push_back(number);
    }
    mupdf.attr("pdf_graft_mapped_page")(graft, -1, source, page.attr("number"));
    return drawn_places(copy[py::int_(0)], stand_ins, Match::identity);
}

// The library never draws an image it cannot load, so it reports no place for one: those
// places are taken from a copy of the page with stand-ins. Nothing is found on page objects
// other than the library's own, nor where the library cannot copy the page.
void place_undecodable(py::handle page, const std::vector<py::object>& xrefs,
                       std::vector<ImagePlaces>& places) {
    std::vector<std::size_t> which;
    std::vector<py::object> lost;
    for (std::size_t i = 0; i < places.size(); ++i)
        if (places[i].undecodable && places[i].rects.empty()) {
            which.push_back(i);
            lost.push_back(xrefs[i]);
        }
    const auto& layer = low_level();
    if (lost.empty() || !layer || !py::isinstance(page, layer->page_type)) return;
    std::vector<ImagePlaces> found;
    try {
        found = stand_in_places(*layer, page, lost);
    } catch (py::error_already_set& e) {
        if (!is_library_error(e)) throw;
        return;
    }
    for (std::size_t k = 0; k < which.size(); ++k) places[which[k]].rects = found[k].rects;
}

// A path item turned: a line's or a curve's points, a rectangle ("re"), a quadrilateral's
// corners ("qu"); items of other kinds stay as they are.
py::object turned_item(py::handle item, const QuarterTurn& turn) {
    py::tuple entries(py::reinterpret_borrow<py::object>(item));
    if (entries.size() < 2) return entries;
    const std::string kind = py::str(entries[0]);
    py::list out;
    out.append(entries[0]);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        py::handle entry = entries[i];
        if (kind == "l" || kind == "c") {
            out.append(turned_point(entry, turn));
        } else if (kind == "re" && i == 1) {
            out.append(turned_edges(entry, turn));
        } else if (kind == "qu" && i == 1) {
            py::list corners;
            for (py::handle corner : entry) corners.append(turned_point(corner, turn));
            out.append(py::tuple(corners));
        } else {
            out.append(entry);
        }
    }
    return py::tuple(out);
}

}  // namespace

bool is_library_error(const py::error_already_set& e) {
    // The library's error classes for what it reads: damaged objects (format, syntax),
    // unsupported or oversized ones (limit), failures of the decoders it embeds (library), and
    // its generic error, which older code paths still raise for damaged objects. Its argument
    // errors too: its decoders raise them on damaged image data (7 bits per component reach
    // its unpacker as an "unsupported combination"), while PyMuPDF checks the arguments of the
    // calls made here before they reach it. Not its errors of the system (out of memory), nor
    // an abort or a request to try later: those are no fault of the document.
    static constexpr const char* kDataErrors[] = {"FzErrorGeneric", "FzErrorFormat",
                                                  "FzErrorSyntax",  "FzErrorUnsupported",
                                                  "FzErrorLimit",   "FzErrorLibrary",
                                                  "FzErrorArgument"};
    PYBIND11_CONSTINIT static py::gil_safe_call_once_and_store<py::tuple> storage;
    const py::tuple& classes =
        storage
            .call_once_and_store_result([]() {
                // The classes this release of PyMuPDF defines.
                py::object mupdf = module().attr("mupdf");
                py::list found;
                for (const char* name : kDataErrors)
                    if (py::object cls = py::getattr(mupdf, name, py::none()); !cls.is_none())
                        found.append(cls);
                return py::tuple(found);
            })
            .get_stored();
    return e.matches(classes);
}

std::vector<ImagePlaces> image_rects_by_xref(py::handle page, const std::vector<py::object>& xrefs,
                                             const QuarterTurn& turn) {
    if (xrefs.empty()) return {};
    std::vector<ImagePlaces> places = drawn_places(page, xrefs);
    place_undecodable(page, xrefs, places);
    if (!turn.identity())
        for (ImagePlaces& image : places)
            for (auto& rect : image.rects) rect = turn.edges(rect);
    return places;
}

py::object drawings(py::handle page, const QuarterTurn& turn) {
    py::object draws = page.attr("get_cdrawings")();
    if (turn.identity()) return draws;
    for (py::handle d : draws) {
        if (d.contains("rect")) d["rect"] = turned_edges(d["rect"], turn);
        if (!d.contains("items")) continue;
        py::list items;
        try {
            for (py::handle item : d["items"]) items.append(turned_item(item, turn));
            d["items"] = items;
        } catch (py::error_already_set& e) {
            if (!e.matches(PyExc_TypeError) && !e.matches(PyExc_IndexError) &&
                !e.matches(PyExc_ValueError))
                throw;
            // A path that cannot be read through cannot be turned: the drawing is judged
            // whole, by its turned rectangle.
            d["items"] = py::none();
        }
    }
    return draws;
}

py::object get_text(py::handle page, py::handle option, py::handle clip, py::handle flags) {
    return page.attr("get_text")(option, "clip"_a = clip, "flags"_a = flags);
}

py::object get_textpage(py::handle page, py::handle clip, py::handle flags) {
    return page.attr("get_textpage")(clip, flags);
}

py::object get_pixmap(py::handle page, py::handle matrix, py::handle clip) {
    return page.attr("get_pixmap")("matrix"_a = matrix, "clip"_a = clip);
}

py::object displayed_rect(py::handle page, py::handle rect) {
    return turned_rect(rect, page_turn(page));
}

py::object zoom3_matrix_in(py::handle page, const QuarterTurn& frame) {
    const QuarterTurn shown = page_turn(page);
    if (frame == shown) return zoom3_matrix();
    // Back from the displayed page to the unrotated one, on into the frame, then zoomed.
    return turn_matrix(shown.inverse()) * turn_matrix(frame) * module().attr("Matrix")(3, 3);
}

py::object annots(py::handle page, py::handle types) { return page.attr("annots")(types); }
py::object widgets(py::handle page, py::handle types) { return page.attr("widgets")(types); }
py::object links(py::handle page, py::handle kinds) { return page.attr("links")(kinds); }
py::object get_links(py::handle page) { return page.attr("get_links")(); }

py::object update_link(py::handle page, py::handle lnk) {
    return page.attr("update_link")(lnk);
}

py::object insert_link(py::handle page, py::handle lnk, py::handle mark) {
    return page.attr("insert_link")(lnk, mark);
}

py::object insert_text(py::handle page, py::handle point, py::handle text, py::handle fontsize,
                       py::handle color, py::handle fill) {
    return page.attr("insert_text")(point, text, "fontsize"_a = fontsize, "color"_a = color,
                                    "fill"_a = fill);
}

py::object insert_textbox(py::handle page, py::handle rect, py::handle buffer, py::handle fontsize,
                          py::handle color, py::handle fill) {
    return page.attr("insert_textbox")(rect, buffer, "fontsize"_a = fontsize, "color"_a = color,
                                       "fill"_a = fill);
}

py::object insert_image(py::handle page, py::handle rect, py::handle filename, py::handle pixmap,
                        py::handle stream) {
    return page.attr("insert_image")(rect, "filename"_a = filename, "pixmap"_a = pixmap,
                                     "stream"_a = stream);
}

py::object page_at(py::handle doc, py::handle index) {
    py::object i = py::reinterpret_borrow<py::object>(index);
    if (PyLong_Check(index.ptr()) && i < py::int_(0)) {
        const auto count = py::len(doc);
        if (count == 0) throw py::index_error("page not in document");
        // Python's modulo: what repeated addition of the count gives.
        i = py::reinterpret_steal<py::object>(PyNumber_Remainder(i.ptr(), py::int_(count).ptr()));
        if (!i) throw py::error_already_set();
    }
    return doc[i];
}

py::object new_shape(py::handle page) { return module().attr("Shape")(page); }

py::object search_for(py::handle page, py::handle text, py::handle quads, py::handle clip) {
    // PyMuPDF dereferences a None needle in its C layer and crashes the process.
    if (text.is_none()) throw py::type_error("the text to search for must be a str, not None");
    return page.attr("search_for")(text, "quads"_a = quads, "clip"_a = clip);
}

py::object write_text(py::handle page, py::handle rect, py::handle writers, py::handle color) {
    return page.attr("write_text")(rect, writers, "color"_a = color);
}

namespace {
py::object document_class() { return module().attr("Document"); }
}  // namespace

void open_pdf(py::handle doc, py::handle filename, py::handle stream) {
    document_class().attr("__init__")(doc, "filename"_a = filename, "stream"_a = stream,
                                      "filetype"_a = "pdf");
}

bool needs_pass(py::handle doc) { return py::bool_(doc.attr("needs_pass")); }
bool is_locked(py::handle doc) { return py::bool_(doc.attr("is_encrypted")); }
void authenticate(py::handle doc, py::handle password) { doc.attr("authenticate")(password); }
bool is_pdf(py::handle doc) { return py::bool_(doc.attr("is_pdf")); }
py::object name(py::handle doc) { return doc.attr("name"); }
py::object metadata(py::handle doc) { return doc.attr("metadata"); }

void save(py::handle doc, py::handle filename, py::handle garbage, py::handle deflate,
          py::handle clean, const py::kwargs& more) {
    document_class().attr("save")(doc, filename, "garbage"_a = garbage, "deflate"_a = deflate,
                                  "clean"_a = clean, **more);
}

py::object get_toc(py::handle doc) { return document_class().attr("get_toc")(doc); }

// PyMuPDF's own set_toc never returns on a PDF without pages: it points each entry at a page
// no lower than the last one, -1 there, and counts a negative page number up by the page
// count, 0. Entries need pages to point to; an empty table of contents only removes the old
// one, which works on any document.
py::object set_toc(py::handle doc, py::handle toc) {
    const int has_entries = PyObject_IsTrue(toc.ptr());
    if (has_entries < 0) throw py::error_already_set();
    if (has_entries == 1 && !py::bool_(doc.attr("is_closed")) &&
        doc.attr("page_count").cast<long>() == 0)
        throw py::value_error("setToC: the document has no pages for the entries to point to");
    return document_class().attr("set_toc")(doc, "toc"_a = toc);
}

py::object pdf_catalog(py::handle doc) { return document_class().attr("pdf_catalog")(doc); }

py::object new_page(py::handle doc, py::handle pno, py::handle width, py::handle height) {
    return document_class().attr("new_page")(doc, "pno"_a = pno, "width"_a = width,
                                             "height"_a = height);
}

py::object insert_pdf(py::handle doc, py::handle source, py::handle from_page) {
    return document_class().attr("insert_pdf")(doc, source, "from_page"_a = from_page);
}

py::object open_document(py::handle path) { return module().attr("open")(path); }
py::object first_page_rect(py::handle doc) { return doc[py::int_(0)].attr("rect"); }
py::object convert_to_pdf(py::handle doc) { return doc.attr("convert_to_pdf")(); }
void close(py::handle doc) { doc.attr("close")(); }

void show_pdf_page(py::handle page, py::handle rect, py::handle source, py::handle pno) {
    page.attr("show_pdf_page")(rect, source, pno);
}

py::object rect_width(py::handle rect) { return rect.attr("width"); }
py::object rect_height(py::handle rect) { return rect.attr("height"); }

py::object first_content_xref(py::handle page) {
    py::object xrefs = page.attr("get_contents")();
    if (py::len(xrefs) == 0) return py::none();
    return xrefs[py::int_(0)];
}

py::object xref_stream(py::handle doc, py::handle xref) { return doc.attr("xref_stream")(xref); }

void update_stream(py::handle doc, py::handle xref, py::handle data) {
    doc.attr("update_stream")(xref, data);
}

py::object page_number(py::handle page) { return page.attr("number"); }
py::object page_irect(py::handle page) { return page.attr("rect").attr("irect"); }
py::object page_rotation(py::handle page) { return page.attr("rotation"); }

py::object page_frame(py::handle page) {
    return turned_rect(page.attr("rect"), page_turn(page).inverse());
}

py::object text_blocks(py::handle page) {
    py::object lib = module();
    py::object flags = lib.attr("TEXTFLAGS_BLOCKS") | lib.attr("TEXT_PRESERVE_IMAGES");
    return page.attr("get_text_blocks")("flags"_a = flags);
}

py::list drawing_rects(py::handle page) {
    py::list rects;
    for (py::handle drawing : page.attr("get_drawings")()) rects.append(drawing[py::str("rect")]);
    return rects;
}

py::list image_rects(py::handle page) {
    // Per image xref, not by name: two images in separate form XObjects may share a name.
    std::vector<py::object> xrefs;
    for (py::handle image : page.attr("get_images")()) xrefs.push_back(image[py::int_(0)]);
    std::vector<py::object> found(xrefs.size());
    std::vector<ImagePlaces> places(xrefs.size());
    for (std::size_t i = 0; i < xrefs.size(); ++i)
        readable(places[i], [&] { found[i] = image_rects(page, xrefs[i]); });
    place_undecodable(page, xrefs, places);
    py::list rects;
    for (std::size_t i = 0; i < xrefs.size(); ++i) {
        if (found[i]) {
            for (py::handle r : found[i]) rects.append(r);
            continue;
        }
        for (const auto& [x0, y0, x1, y1] : places[i].rects)
            rects.append(module().attr("Rect")(x0, y0, x1, y1));
    }
    return rects;
}

py::object page_shape(py::handle page) { return page.attr("new_shape")(); }
py::object rect(py::handle value) { return module().attr("Rect")(value); }
py::object integer_rect(py::handle value) { return rect(value).attr("irect"); }
void draw_rect(py::handle shape, py::handle r) { shape.attr("draw_rect")(r); }

void finish(py::handle shape, py::handle width, py::handle color, py::handle fill) {
    shape.attr("finish")("width"_a = width, "color"_a = color, "fill"_a = fill);
}

void finish_colour(py::handle shape, py::handle color, py::handle fill) {
    shape.attr("finish")("color"_a = color, "fill"_a = fill);
}

void commit(py::handle shape) { shape.attr("commit")("overlay"_a = true); }

py::object image_pixmap(py::handle doc, py::handle xref) {
    return module().attr("Pixmap")(doc, xref);
}

py::object pixmap_png(py::handle pix) {
    py::object cs = pix.attr("colorspace");
    if (cs.is_none()) return pix.attr("tobytes")("png");  // an alpha mask: PNG holds it
    const std::string name = py::str(cs.attr("name"));
    if (name == "DeviceGray" || name == "DeviceRGB") return pix.attr("tobytes")("png");
    return pixmap_to_rgb(pix).attr("tobytes")("png");
}

void pixmap_save(py::handle pix, py::handle file_name, py::handle format) {
    pix.attr("save")(file_name, format);
}

long pixmap_components(py::handle pix) {
    py::object cs = pix.attr("colorspace");
    if (cs.is_none()) return 0;
    return cs.attr("n").cast<long>();
}

py::object pixmap_to_rgb(py::handle pix) {
    py::object lib = module();
    return lib.attr("Pixmap")(lib.attr("csRGB"), pix);
}

py::object pixmap_samples(py::handle pix) { return pix.attr("samples"); }

py::object pixmap_size(py::handle pix) {
    return py::make_tuple(pix.attr("width"), pix.attr("height"));
}

bool pixmap_empty(py::handle pix) {
    return pix.attr("width").cast<long>() <= 0 || pix.attr("height").cast<long>() <= 0;
}

bool pixmap_alpha(py::handle pix) { return py::bool_(pix.attr("alpha")); }

}  // namespace tessarik::pymupdf
