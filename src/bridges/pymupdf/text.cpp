#include "bridges/pymupdf/text.hpp"

#include <cmath>
#include <optional>
#include <set>

#include "bridges/pymupdf/layer.hpp"
#include "bridges/pymupdf/pymupdf.hpp"

namespace tessarik::pymupdf {

using namespace py::literals;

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

namespace {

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

// The flags of the page's own text pages: the library's clip flag alone, which leaves out the
// characters the page does not show (outside its bounds, or cut away by a clip path) as
// get_text("rawdict") does, and nothing else of its extraction options.
py::object shown_text_flags() { return module().attr("TEXT_MEDIABOX_CLIP"); }

}  // namespace

py::object page_raw_dict(py::handle page) {
    return page.attr("get_textpage")("flags"_a = shown_text_flags()).attr("extractRAWDICT")();
}

py::object turned_raw_dict(py::handle page, py::handle unturned, const QuarterTurn& turn) {
    // The library groups characters into lines and blocks along the way they run, and text
    // running up or down the unrotated page groups otherwise than the same text read across:
    // the text page is made through the turn, as the displayed page reads. Its bounds, which
    // decide the characters left off as lying outside the page, are the page's turned too.
    py::object bounds = turned_rect(page_frame(page), turn);
    py::object shown = page.attr("get_textpage")("clip"_a = bounds, "flags"_a = shown_text_flags(),
                                                 "matrix"_a = turn_matrix(turn))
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

TracedText traced_text(py::handle page) {
    static const py::handle key_seqno = interned("seqno");
    const RawKeys& keys = raw_keys();
    TracedText out;
    std::vector<std::int64_t> operations;  // in the order shown, as text_clips lists them
    for (py::handle span : page.attr("get_texttrace")()) {
        const auto operation = py::cast<std::int64_t>(span[key_seqno]);
        // An operation's spans follow one another.
        if (operations.empty() || operations.back() != operation) operations.push_back(operation);
        // Each character: (code point, glyph, origin, box).
        for (py::handle ch : span[keys.chars]) {
            const py::tuple t = py::reinterpret_borrow<py::tuple>(ch);
            const py::tuple box = py::reinterpret_borrow<py::tuple>(t[3]);
            const auto code = py::cast<std::int64_t>(t[0]);  // negative where none is known
            out.chars.push_back({operation, code < 0 ? char32_t{0} : static_cast<char32_t>(code),
                                 {py::cast<double>(box[0]), py::cast<double>(box[1]),
                                  py::cast<double>(box[2]), py::cast<double>(box[3])}});
        }
    }
    // The two readings pair up operation by operation; where they do not, nothing is known of
    // the clips.
    const auto clips = text_clips(page);
    if (clips && clips->size() == operations.size())
        for (std::size_t i = 0; i < operations.size(); ++i)
            if (const auto& clip = (*clips)[i]) out.clips.emplace(operations[i], *clip);
    return out;
}

py::object get_text(py::handle page, py::handle option, py::handle clip, py::handle flags) {
    return page.attr("get_text")(option, "clip"_a = clip, "flags"_a = flags);
}

py::object get_textpage(py::handle page, py::handle clip, py::handle flags) {
    return page.attr("get_textpage")(clip, flags);
}

py::object text_blocks(py::handle page) {
    py::object lib = module();
    py::object flags = lib.attr("TEXTFLAGS_BLOCKS") | lib.attr("TEXT_PRESERVE_IMAGES");
    return page.attr("get_text_blocks")("flags"_a = flags);
}

}  // namespace tessarik::pymupdf
