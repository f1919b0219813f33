#include "imagelayout/pictures.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>

#include "imagelayout/image_masks.hpp"

namespace tessarik {
namespace {

using Regions = std::vector<PictureRegion>;

// A 600 x 600 mask: pictures must be over 40 rows and 60 columns, captions 61 to 399 wide.
cv::Mat page() { return cv::Mat::zeros(600, 600, CV_8UC1); }

// Letters 5 wide with 4 blank columns between them, spanning columns x .. x + width - 1: no
// run is long enough for the long-run mask, the smear joins them into one bar.
void text_line(cv::Mat& mask, int x, int y, int width, int height) {
    for (int cx = x; cx + 5 <= x + width; cx += 9) mask(cv::Rect(cx, y, 5, height)).setTo(1);
}

// A caption whose smeared bar has its top row at `smear_top` and is 12 rows high (the 10-row
// erosion and dilation move 12-row letters up by one), columns x - 25 .. x + 227.
void caption(cv::Mat& mask, int x, int smear_top) { text_line(mask, x, smear_top + 1, 203, 12); }

// A solid block at columns 100 .. 399, rows 100 .. 249: the smear widens it to columns
// 75 .. 423, the long-run bands to rows 83 .. 266.
cv::Mat page_with_picture() {
    cv::Mat mask = page();
    mask(cv::Rect(100, 100, 300, 150)).setTo(1);
    return mask;
}
const PictureRegion kPicture{75, 83, 424, 267};

TEST(FindPictures, BlankMasksHaveNone) {
    EXPECT_EQ(find_pictures(page()), Regions{});
    EXPECT_EQ(find_pictures(cv::Mat(0, 0, CV_8UC1)), Regions{});
}

TEST(FindPictures, ASolidBlockIsAPictureGrownByTheSmearAndTheBands) {
    EXPECT_EQ(find_pictures(page_with_picture()), Regions{kPicture});
}

TEST(FindPictures, TextLinesAreNoPicture) {
    cv::Mat mask = page();
    for (int y = 50; y < 550; y += 20) text_line(mask, 50, y, 500, 12);
    EXPECT_EQ(find_pictures(mask), Regions{});
}

struct CaptionCase {
    int gap;    // rows from the picture's bottom (one past its last row) to the caption's top
    int shift;  // caption letters moved right by this much from column 100
    bool attached;
};

class Captions : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(Captions, JoinThePictureJustAboveInsideItsColumns) {
    const CaptionCase c = GetParam();
    cv::Mat mask = page_with_picture();
    const int top = kPicture.y1 + c.gap;
    caption(mask, 100 + c.shift, top);
    PictureRegion expected = kPicture;
    if (c.attached) expected.y1 = top + 12;
    EXPECT_EQ(find_pictures(mask), Regions{expected});
}

INSTANTIATE_TEST_SUITE_P(GapsAndColumns, Captions,
                         ::testing::Values(CaptionCase{1, 0, true}, CaptionCase{11, 0, true},
                                           CaptionCase{12, 0, false}, CaptionCase{30, 0, false},
                                           CaptionCase{5, -1, false}, CaptionCase{5, 97, true},
                                           CaptionCase{5, 98, false}));

TEST(FindPictures, CaptionsStackOneAfterAnother) {
    cv::Mat mask = page_with_picture();
    caption(mask, 120, kPicture.y1 + 5);
    caption(mask, 120, kPicture.y1 + 5 + 12 + 5);
    PictureRegion expected = kPicture;
    expected.y1 += 5 + 12 + 5 + 12;
    EXPECT_EQ(find_pictures(mask), Regions{expected});
}

// What a photo leaves in an ink mask: about a third of its pixels set, scattered by a hash of
// their place (the same on every platform, unlike a random generator's stream).
cv::Mat grain(int width, int height) {
    cv::Mat out(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned h = (static_cast<unsigned>(x) * 73856093u) ^
                               (static_cast<unsigned>(y) * 19349663u);
            out.at<uchar>(y, x) = (h >> 7) % 3 == 0 ? 1 : 0;
        }
    return out;
}

// A ruled table on a 1200 x 900 mask: 2-pixel rules at the columns xs from the first to the
// last of ys and at the rows ys from the first to the last of xs, and a label of letters in
// every cell. Its vertical rules run over 450 rows, far more than H / 15 = 80.
cv::Mat ruled_table(int rule = 2) {
    cv::Mat mask = cv::Mat::zeros(1200, 900, CV_8UC1);
    const int xs[] = {100, 300, 500, 700};
    for (int y = 200; y <= 650; y += 45) {
        mask(cv::Rect(100, y, 602, rule)).setTo(1);
        if (y < 650)
            for (int j = 0; j < 3; ++j) text_line(mask, xs[j] + 30, y + 15, 120, 14);
    }
    for (int x : xs) mask(cv::Rect(x, 200, rule, 452)).setTo(1);
    return mask;
}

struct RuledCase {
    const char* name;
    int rule;  // thickness of every rule
    bool picture;
};

class RuledTables : public ::testing::TestWithParam<RuledCase> {};

// Rules thinner than 10 pixels are the table's ruling lines, not a picture; rules 10 pixels
// or more thick are bars, and the block stays a picture as it was.
TEST_P(RuledTables, AreNoPictureWhileTheirRulesAreThin) {
    const RuledCase c = GetParam();
    const Regions found = find_pictures(ruled_table(c.rule));
    EXPECT_EQ(found.size(), c.picture ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Thickness, RuledTables,
                         ::testing::Values(RuledCase{"hairline", 1, false},
                                           RuledCase{"two_pixels", 2, false},
                                           RuledCase{"nine_pixels", 9, false},
                                           RuledCase{"ten_pixels", 10, true}),
                         [](const ::testing::TestParamInfo<RuledCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(RuledTables, KeepThePictureTheyHoldWithItsRectangle) {
    // A photo-like block in the table's first column: the table and the photo are one
    // candidate, which is a picture with the rectangle it had before.
    cv::Mat mask = ruled_table();
    grain(150, 300).copyTo(mask(cv::Rect(125, 260, 150, 300)));
    const Regions expected{{75, 183, 726, 669}};
    EXPECT_EQ(find_pictures(mask), expected);
}

// Regions of masks without ruling lines, and of masks whose strokes are 10 or more pixels
// thick, are the ones the smear alone gives: the candidate's rectangle, unchanged.
TEST(FindPictures, BlocksWithoutRulingLinesKeepTheirRectangles) {
    struct Block {
        const char* name;
        cv::Mat mask;
        Regions expected;
    };
    cv::Mat noise = page(), solids = page(), frame = page(), chart = page(), stamp = page();
    grain(500, 300).copyTo(noise(cv::Rect(50, 150, 500, 300)));
    solids(cv::Rect(60, 60, 150, 200)).setTo(1);
    solids(cv::Rect(350, 300, 200, 120)).setTo(1);
    frame(cv::Rect(100, 100, 400, 300)).setTo(1);
    frame(cv::Rect(112, 112, 376, 276)).setTo(0);  // 12 pixels thick
    for (int k = 0; k < 6; ++k)
        chart(cv::Rect(120 + 60 * k, 400 - 40 * k, 30, 40 * k + 60)).setTo(1);
    chart(cv::Rect(100, 460, 400, 2)).setTo(1);  // the axis, a ruling line
    cv::circle(stamp, {300, 300}, 150, 1, 3);     // its sides run straight for 60 rows
    const Block blocks[] = {
        {"photo-like", noise, {{27, 149, 572, 449}}},
        {"solid blocks", solids, {{35, 43, 234, 277}, {325, 283, 574, 437}}},
        {"16-pixel frame", frame, {{75, 83, 524, 417}}},
        {"bar chart", chart, {{95, 199, 500, 479}}},
        {"stamp", stamp, {{123, 133, 477, 468}}},
    };
    for (const Block& b : blocks) {
        EXPECT_EQ(find_pictures(b.mask), b.expected) << b.name;
    }
}

TEST(RulingLines, AreThinStraightStrokesAtLeastFiftyPixelsLong) {
    cv::Mat mask = page();
    mask(cv::Rect(20, 20, 50, 2)).setTo(1);    // 50 long: a ruling line
    mask(cv::Rect(20, 40, 49, 2)).setTo(1);    // 49: too short
    mask(cv::Rect(300, 20, 9, 60)).setTo(1);   // 9 thick: a ruling line
    mask(cv::Rect(400, 20, 10, 60)).setTo(1);  // 10 thick: a bar
    mask(cv::Rect(20, 300, 200, 9)).setTo(1);  // horizontal, 9 thick
    mask(cv::Rect(20, 400, 200, 10)).setTo(1); // horizontal, 10 thick
    cv::Mat expected = page();
    expected(cv::Rect(20, 20, 50, 2)).setTo(1);
    expected(cv::Rect(300, 20, 9, 60)).setTo(1);
    expected(cv::Rect(20, 300, 200, 9)).setTo(1);
    EXPECT_EQ(cv::countNonZero(ruling_lines(mask, {}) != expected), 0);
}

// On a page image a uniformly dark area reaches the ink mask as its rim, a few pixels deep:
// given the image, a solid block, a chart's bars and a frame 16 pixels thick stay pictures,
// while a ruled table whose rules are 9 pixels thick (3 points at zoom 3) is none.
TEST(FindPictures, SolidDarkAreasOfThePageImageStayPictures) {
    struct Page {
        const char* name;
        std::function<void(cv::Mat&)> draw;
        std::size_t pictures;
    };
    const Page pages[] = {
        {"solid block", [](cv::Mat& img) { img(cv::Rect(200, 300, 300, 200)).setTo(0); }, 1},
        {"bars",
         [](cv::Mat& img) {
             for (int k = 0; k < 5; ++k)
                 img(cv::Rect(190 + 90 * k, 700 - 60 * (k + 2), 50, 60 * (k + 2)))
                     .setTo(cv::Scalar(90, 60, 30));
         },
         1},
        {"16-pixel frame",
         [](cv::Mat& img) { cv::rectangle(img, {200, 300}, {600, 600}, cv::Scalar::all(0), 16); },
         1},
        {"ruled table",
         [](cv::Mat& img) {
             for (int x : {150, 330, 510, 690}) img(cv::Rect(x, 200, 9, 409)).setTo(0);
             for (int y = 200; y <= 600; y += 40) img(cv::Rect(150, y, 549, 9)).setTo(0);
             for (int y = 235; y < 600; y += 40)
                 for (int x : {190, 370, 550})
                     cv::putText(img, "cell", {x, y}, cv::FONT_HERSHEY_SIMPLEX, 0.7,
                                 cv::Scalar::all(0), 2);
         },
         0},
    };
    for (const Page& p : pages) {
        cv::Mat img(1123, 794, CV_8UC3, cv::Scalar::all(255)), ink;
        p.draw(img);
        ink_mask(img, ink);
        EXPECT_EQ(find_pictures(ink, img).size(), p.pictures) << p.name;
        // The mask alone shows the dark areas by their rims: empty boxes, a drawing's rules,
        // which keep them pictures too.
        EXPECT_EQ(find_pictures(ink).size(), p.pictures) << p.name << ", mask alone";
    }
}

TEST(PictureSizes, HoldOnMasksOfBillionsOfPixels) {
    // 15, 10 and 2 times these sizes lie beyond the range of int.
    EXPECT_TRUE(taller_than_fifteenth(150'000'000, 2'000'000'000));
    EXPECT_FALSE(taller_than_fifteenth(133'333'333, 2'000'000'000));
    EXPECT_TRUE(wider_than_tenth(250'000'000, 2'000'000'000));
    EXPECT_FALSE(wider_than_tenth(200'000'000, 2'000'000'000));
    EXPECT_TRUE(narrower_than_two_thirds(600'000'000, 1'200'000'000));
    EXPECT_FALSE(narrower_than_two_thirds(800'000'000, 1'200'000'000));
}

TEST(PictureSizes, AreStrictAtTheirBounds) {
    EXPECT_FALSE(taller_than_fifteenth(40, 600));
    EXPECT_TRUE(taller_than_fifteenth(41, 600));
    EXPECT_FALSE(wider_than_tenth(60, 600));
    EXPECT_TRUE(wider_than_tenth(61, 600));
    EXPECT_TRUE(narrower_than_two_thirds(399, 600));
    EXPECT_FALSE(narrower_than_two_thirds(400, 600));
}

}  // namespace
}  // namespace tessarik
