#include "imagelayout/column_strips.hpp"

#include <span>

#include "imagelayout/morphology.hpp"
#include "tables/profiles.hpp"

namespace tessarik {

void column_smear(const cv::Mat& mask, cv::Mat& dst) {
    cv::Mat tall;
    footprint_dilate(mask, tall, 30, 1);
    footprint_dilate(tall, dst, 1, 10);
}

std::vector<std::int64_t> merge_narrow_strips(std::vector<std::int64_t> cuts,
                                              std::int64_t width) {
    if (cuts.size() < 2) return cuts;
    const double narrow = static_cast<double>(width) / 5;
    // Each pass removes at most one cut below index i, so index i - 1 always exists.
    for (std::size_t i = cuts.size() - 1; i >= 1; --i) {
        if (static_cast<double>(cuts[i] - cuts[i - 1]) >= narrow) continue;
        // A narrow first strip has no left neighbour: it takes the second strip's cut away.
        const std::size_t removed = i >= 2 ? i - 1 : 1;
        cuts.erase(cuts.begin() + static_cast<std::ptrdiff_t>(removed));
    }
    return cuts;
}

std::vector<std::int64_t> strip_cuts(const cv::Mat& mask) {
    cv::Mat smeared;
    column_smear(mask, smeared);
    CV_Assert(smeared.type() == CV_8UC1);
    const RasterView<std::uint8_t> view(smeared.data, smeared.rows, smeared.cols,
                                        static_cast<std::ptrdiff_t>(smeared.step1()), 1);
    const auto profile = col_sums(view);
    const double shadow_gap = static_cast<double>(mask.rows) / 16;
    std::vector<std::int64_t> cuts{0};
    for (std::int64_t middle : get_middles(std::span(profile), 10, shadow_gap))
        cuts.push_back(middle);
    cuts.push_back(mask.cols);
    return merge_narrow_strips(std::move(cuts), mask.cols);
}

}  // namespace tessarik
