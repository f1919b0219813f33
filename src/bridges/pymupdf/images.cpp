#include "bridges/pymupdf/images.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "bridges/pymupdf/layer.hpp"
#include "bridges/pymupdf/pymupdf.hpp"

namespace tessarik::pymupdf {

using namespace py::literals;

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

}  // namespace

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

}  // namespace tessarik::pymupdf
