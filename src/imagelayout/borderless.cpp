#include "imagelayout/borderless.hpp"

#include <algorithm>
#include <span>

#include "imagelayout/morphology.hpp"
#include "tables/profiles.hpp"

namespace tessarik {

void smear_text_rows(const cv::Mat& block_binary, cv::Mat& working) {
    cv::Mat eroded;
    footprint_erode(block_binary, eroded, 5, 1);
    footprint_dilate(eroded, working, 1, 15);
}

namespace {

using BandProfile = std::vector<std::uint64_t>;
using Middles = std::vector<std::int64_t>;

BandProfile column_profile(const RasterView<const std::uint8_t>& rows) { return col_sums(rows); }

Sections sections_of(const BandProfile& profile, double gap) {
    return get_sections(std::span<const std::uint64_t>(profile), gap);
}

void add_into(BandProfile& sum, const BandProfile& more) {
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += more[i];
}

// The state of one call: the open band block, the pending text lines and the closed units.
// Named after the quantities of the band loop (top, bottom, pre_middles, row_nums, ...).
class BandMachine {
public:
    explicit BandMachine(const RasterView<const std::uint8_t>& working)
        : working_(working), h_(working.rows()), w_(working.cols()) {}

    BorderlessLayout run() {
        const Sections page_sections = sections_of(column_profile(working_), 10);
        if (page_sections.empty() || page_sections.front().empty()) return {};
        left_ = page_sections.front().front();
        right_ = page_sections.back().back();

        // The cut rows are the tops of the strip's text rows (sections of the row profile),
        // all but the first; the units reach no further up or down than those rows do.
        const BandProfile row_profile = row_sums(working_);
        const Sections text_rows = get_sections(std::span<const std::uint64_t>(row_profile), 5);
        Middles row_middles = tops_of(text_rows);
        row_middles.push_back(h_);
        if (!text_rows.empty() && !text_rows.front().empty()) {
            text_top_ = text_rows.front().front();
            text_end_ = text_rows.back().back() + 1;
        } else {
            text_end_ = h_;
        }
        block_profile_.assign(static_cast<std::size_t>(w_), 0);
        for (std::int64_t k : row_middles) band(k);

        if (top_ < bottom_) new_table(top_, bottom_, left_, right_);
        if (!pending_.empty()) close_pending(within_text_rows(h_));
        return std::move(out_);
    }

private:
    // The band of rows bottom .. k-1.
    void band(std::int64_t k) {
        ++row_nums_;
        const BandProfile band_profile = column_profile(working_.window(bottom_, 0, k, w_));
        const Sections row_sections = sections_of(band_profile, 3);
        if (row_sections.front().empty()) {
            // No ink above the threshold: the rows join the next band.
            --row_nums_;
            return;
        }
        const Middles col_middles = middles_of(row_sections);
        rl_ = row_sections.front().front();
        rr_ = row_sections.back().back();

        BandProfile combine = block_profile_;
        add_into(combine, band_profile);
        const Middles com_middles = middles_of(sections_of(combine, 3));

        // Only the numbers of gaps are compared, never their positions.
        const std::size_t pre = pre_middles_.size(), col = col_middles.size(),
                          com = com_middles.size();
        const bool merge_pre = 0 < pre && pre <= col && col == com;
        const bool merge_col = 0 < col && col <= pre && pre == com;
        if (col > 0 && (merge_pre || merge_col)) {
            if (row_nums_ == 1) rule_row(bottom_);
            bottom_ = k;
            pre_middles_ = com_middles;
            rule_row(k);
            block_profile_ = std::move(combine);
            return;
        }
        if (!pre_middles_.empty()) {
            --row_nums_;
            new_table(top_, bottom_, rl_, rr_);
            row_nums_ = 0;
        }
        top_ = bottom_;
        if (col_middles.empty()) {
            new_text_line(rl_, bottom_, rr_, k);
            top_ = k;
            row_nums_ = 0;
        }
        pre_middles_ = col_middles;
        bottom_ = k;
        if (top_ == bottom_)
            std::fill(block_profile_.begin(), block_profile_.end(), 0);
        else
            block_profile_ = band_profile;
    }

    // The rule between two bands of a block, over the strip's ink columns but its last; the
    // cut after the last band lies below the strip.
    void rule_row(std::int64_t y) {
        if (y < h_) out_.strokes.push_back({y, left_, y + 1, right_, false});
    }

    // A row of a unit's edge held within the strip's text rows: the bands tile the strip, so
    // the first reaches up to its top and the last down to its bottom, over rows without ink.
    std::int64_t within_text_rows(std::int64_t y) const {
        return std::clamp(y, text_top_, std::max(text_top_, text_end_));
    }

    // Whether the block is a table is decided on the rows the bands span; the table covers
    // only its text rows.
    void new_table(std::int64_t band_top, std::int64_t band_bottom, std::int64_t rl,
                   std::int64_t rr) {
        const double limit = std::max(static_cast<double>(h_) / 50, static_cast<double>(w_) / 20);
        if (static_cast<double>(band_bottom - band_top) < limit || row_nums_ <= 1) {
            new_text_line(rl, band_top, rr, band_bottom);
            return;
        }
        const std::int64_t top = within_text_rows(band_top);
        const std::int64_t bottom = within_text_rows(band_bottom);
        out_.units.emplace_back(BandTable{top, bottom});
        for (std::int64_t m : pre_middles_) out_.strokes.push_back({top, m, bottom + 1, m + 1, false});
        out_.strokes.push_back({top, 0, bottom + 1, w_, true});
    }

    void new_text_line(std::int64_t x, std::int64_t y, std::int64_t r, std::int64_t b) {
        const double gap = std::max(20.0, static_cast<double>(right_ - left_) / 20);
        const BandRect line{x, within_text_rows(y), r, within_text_rows(b)};
        // An indented line starts a paragraph.
        if (static_cast<double>(x - left_) > gap && !pending_.empty())
            close_pending(pending_.back().b);
        pending_.push_back(line);
        // A line that stops short of the right edge, or a tall one, ends its paragraph. Its
        // height is that of the rows its band spans, as for the table test.
        const bool short_line = static_cast<double>(right_ - r) > gap;
        const std::int64_t height = b >= y ? b - y : y - b;
        const bool tall_line = static_cast<double>(height) > static_cast<double>(h_) / 15;
        if (short_line || tall_line) close_pending(line.b);
    }

    void close_pending(std::int64_t b) {
        BandParagraph p{{left_, pending_.front().y, right_, b}, std::move(pending_)};
        out_.units.emplace_back(std::move(p));
        pending_.clear();
    }

    RasterView<const std::uint8_t> working_;
    std::int64_t h_, w_;
    std::int64_t left_ = 0, right_ = 0;
    std::int64_t top_ = 0, bottom_ = 0;
    std::int64_t text_top_ = 0, text_end_ = 0;  // first text row, and the row after the last
    std::int64_t rl_ = 0, rr_ = 0;
    std::int64_t row_nums_ = 0;
    Middles pre_middles_;
    BandProfile block_profile_;  // column profile of the open block, rows top .. bottom-1
    std::vector<BandRect> pending_;  // text_liness
    BorderlessLayout out_;
};

}  // namespace

BorderlessLayout lay_out_bands(const RasterView<const std::uint8_t>& working) {
    return BandMachine(working).run();
}

}  // namespace tessarik
