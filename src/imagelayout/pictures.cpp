#include "imagelayout/pictures.hpp"

#include <opencv2/imgproc.hpp>

#include <optional>

#include "imagelayout/morphology.hpp"
#include "imagelayout/rule_networks.hpp"

namespace tessarik {

namespace {

using Contours = std::vector<std::vector<cv::Point>>;

// The shortest run the long-run mask keeps, which is also the shortest ruling line.
constexpr int kLongRun = 50;
// The smear keeps only parts at least this many rows high; a ruling line is thinner, and so is
// a solid area in every direction.
constexpr int kSmearHeight = 10;
// Grey levels below this are dark enough for a solid area: mid-grey and darker fills, bars and
// blocks are; the light shading of table rows and headers (a quarter grey and lighter) is not.
constexpr double kDarkGrey = 160;
// A solid area fills a square this wide: more than a rule 3 points thick at zoom 3 (9 pixels)
// with the pixel or two of blur a scan adds on either side.
constexpr int kSolidSquare = 13;

// The letters of a line merged sideways, and every part lower than kSmearHeight rows dropped.
void smear(const cv::Mat& mask, cv::Mat& dst) {
    cv::Mat wide, trimmed;
    footprint_dilate(mask, wide, 1, 50);
    footprint_erode(wide, trimmed, kSmearHeight, 1);
    footprint_dilate(trimmed, dst, kSmearHeight, 1);
}

// Runs of at least kLongRun pixels along one axis, less their parts kSmearHeight or more pixels
// thick across it.
cv::Mat strokes_along(const cv::Mat& mask, bool horizontal) {
    cv::Mat runs, thick, thin;
    if (horizontal) {
        element_open(mask, runs, kLongRun, 1);
        element_open(runs, thick, 1, kSmearHeight);
    } else {
        element_open(mask, runs, 1, kLongRun);
        element_open(runs, thick, kSmearHeight, 1);
    }
    cv::subtract(runs, thick, thin);
    return thin;
}

Contours outer_contours(const cv::Mat& mask) {
    Contours contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    return contours;
}

// Whether the window holds an outer blob more than page_rows / 15 rows tall. The window is
// searched on its own: a blob cut by its edge ends there.
bool holds_tall_blob(const cv::Mat& window, int page_rows) {
    for (const auto& contour : outer_contours(window.clone()))
        if (taller_than_fifteenth(cv::boundingRect(contour).height, page_rows)) return true;
    return false;
}

// Stretches the first region the caption sits below (with at least one and fewer than
// `caption.height` rows between) and inside whose columns it lies.
void attach_caption(std::vector<PictureRegion>& regions, const cv::Rect& caption) {
    for (PictureRegion& r : regions) {
        const int gap = caption.y - r.y1;
        if (gap > 0 && gap < caption.height && r.x0 <= caption.x && caption.br().x <= r.x1) {
            r.y1 = caption.y + caption.height;
            return;
        }
    }
}

}  // namespace

PictureMasks picture_masks(const cv::Mat& mask) {
    PictureMasks out;
    cv::Mat eroded, runs, bands, thinned;
    element_erode(mask, eroded, kLongRun, 1);
    element_dilate(eroded, runs, kLongRun, 1);
    footprint_dilate(runs, bands, 35, 1);
    footprint_erode(bands, thinned, 1, 10);
    footprint_dilate(thinned, out.long_runs, 1, 10);

    smear(mask, out.smear);
    return out;
}

cv::Mat solid_areas(const cv::Mat& image) {
    cv::Mat grey, dark, solid;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, dark, kDarkGrey - 1, 1, cv::THRESH_BINARY_INV);
    element_open(dark, solid, kSolidSquare, kSolidSquare);
    return solid;
}

cv::Mat ruling_lines(const cv::Mat& mask, const cv::Mat& solid) {
    cv::Mat lines;
    cv::bitwise_or(strokes_along(mask, true), strokes_along(mask, false), lines);
    if (!solid.empty()) cv::subtract(lines, solid, lines);
    return lines;
}

LeftOutRules left_out_rules(const cv::Mat& mask, const cv::Mat& solid) {
    LeftOutRules out;
    out.rules = ruling_lines(mask, solid);
    const RuleNetworks nets = rule_networks(out.rules, mask);
    cv::subtract(out.rules, network_rules(nets, mask.size(), NetworkKind::drawing), out.rules);
    out.frames = network_rules(nets, mask.size(), NetworkKind::frame);
    return out;
}

cv::Mat rule_free_smear(const cv::Mat& mask, const cv::Mat& rules) {
    cv::Mat ink, out;
    cv::subtract(mask, rules, ink);
    smear(ink, out);
    return out;
}

std::vector<PictureRegion> find_pictures(const cv::Mat& mask, const cv::Mat& image) {
    return find_figures(mask, image).pictures;
}

Figures find_figures(const cv::Mat& mask, const cv::Mat& image) {
    Figures out;
    std::vector<PictureRegion>& regions = out.pictures;
    if (mask.empty()) return out;
    const PictureMasks masks = picture_masks(mask);
    cv::Mat candidates;
    cv::add(masks.smear, masks.long_runs, candidates);
    const int h = mask.rows, w = mask.cols;
    const Contours contours = outer_contours(candidates);
    // Made once, for the first candidate large enough to be tested: most pages have none.
    std::optional<cv::Mat> tested;
    // Last contour first: captions can only join pictures accepted before them.
    for (auto it = contours.rbegin(); it != contours.rend(); ++it) {
        const cv::Rect box = cv::boundingRect(*it);
        const bool wide = wider_than_tenth(box.width, w);
        if (wide && taller_than_fifteenth(box.height, h)) {
            if (!tested) {
                LeftOutRules rules =
                    left_out_rules(mask, image.empty() ? image : solid_areas(image));
                tested = rule_free_smear(mask, rules.rules);
                out.frames = std::move(rules.frames);
            }
            if (holds_tall_blob((*tested)(box), h))
                regions.push_back({box.x, box.y, box.x + box.width, box.y + box.height});
        } else if (wide && narrower_than_two_thirds(box.width, w)) {
            attach_caption(regions, box);
        }
    }
    return out;
}

}  // namespace tessarik
