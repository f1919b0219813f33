#include "imagelayout/pictures.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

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
