#include "core/quarter_turn.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessarik {
namespace {

using Edges = std::array<double, 4>;

// PyMuPDF's rotation matrices of a page whose unrotated rectangle is 612 x 792.
struct Case {
    int degrees;
    double m[6];
    Edges shown;  // the rectangle (10, 20, 110, 60) as the turned page displays it
};
const Case kCases[] = {
    {0, {1, 0, 0, 1, 0, 0}, {10, 20, 110, 60}},
    {90, {0, 1, -1, 0, 792, 0}, {732, 10, 772, 110}},
    {180, {-1, 0, 0, -1, 612, 792}, {502, 732, 602, 772}},
    {270, {0, -1, 1, 0, 0, 612}, {20, 502, 60, 602}},
};

QuarterTurn turn_of(const Case& c) {
    const auto t = QuarterTurn::from_matrix(c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5]);
    EXPECT_TRUE(t.has_value()) << c.degrees;
    return t.value_or(QuarterTurn{});
}

TEST(QuarterTurn, TurnsARectangleOntoARectangleAsThePageShowsIt) {
    for (const Case& c : kCases) {
        const QuarterTurn t = turn_of(c);
        EXPECT_EQ(t.identity(), c.degrees == 0);
        EXPECT_EQ(t.matrix(), (std::array<double, 6>{c.m[0], c.m[1], c.m[2], c.m[3], c.m[4],
                                                     c.m[5]}));
        EXPECT_EQ(t.edges({10, 20, 110, 60}), c.shown) << c.degrees;
        // Each corner lands on a corner of the turned rectangle: the map is the matrix's.
        const auto p = t.point(10, 60);
        EXPECT_EQ(p[0], c.m[0] * 10 + c.m[2] * 60 + c.m[4]) << c.degrees;
        EXPECT_EQ(p[1], c.m[1] * 10 + c.m[3] * 60 + c.m[5]) << c.degrees;
    }
}

TEST(QuarterTurn, InverseTakesEveryRectangleBack) {
    const Edges rects[] = {{10, 20, 110, 60},
                           {0.1, 791.9, 611.7, 792},
                           {55.63, 209.73, 175.88, 224.6},
                           {-5, -7, 700, 900}};
    for (const Case& c : kCases) {
        const QuarterTurn t = turn_of(c);
        EXPECT_TRUE(t.inverse().inverse().edges({1, 2, 3, 4}) == t.edges({1, 2, 3, 4}));
        for (const Edges& r : rects) {
            const Edges back = t.inverse().edges(t.edges(r));
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(back[i], r[i], 1e-12) << c.degrees << " edge " << i;
        }
        // Whole numbers come back to the last bit.
        EXPECT_EQ(t.inverse().edges(t.edges({10, 20, 110, 60})), (Edges{10, 20, 110, 60}));
    }
}

TEST(QuarterTurn, InvertedRectangleStaysInverted) {
    const QuarterTurn t = turn_of(kCases[1]);
    const Edges shown = t.edges({110, 20, 10, 60});  // left beyond right
    EXPECT_EQ(shown, (Edges{732, 110, 772, 10}));     // its top now below its bottom
    EXPECT_EQ(t.inverse().edges(shown), (Edges{110, 20, 10, 60}));
}

TEST(QuarterTurn, DirectionsTurnWithoutTheShift) {
    const QuarterTurn t = turn_of(kCases[1]);
    EXPECT_EQ(t.direction(0, -1), (std::array<double, 2>{1, 0}));  // up the page reads across
    EXPECT_EQ(t.direction(1, 0), (std::array<double, 2>{0, 1}));
}

TEST(QuarterTurn, InfiniteEdgesStayInfinite) {
    const double inf = std::numeric_limits<double>::infinity();
    const Edges shown = turn_of(kCases[1]).edges({-inf, -inf, inf, inf});
    for (double v : shown) EXPECT_TRUE(std::isinf(v));
}

TEST(QuarterTurn, OtherMatricesAreNoQuarterTurn) {
    const double nan = std::nan("");
    const double matrices[][6] = {
        {2, 0, 0, 2, 0, 0},                       // a scale
        {0.7071, 0.7071, -0.7071, 0.7071, 0, 0},  // 45 degrees
        {1, 0.5, 0, 1, 0, 0},                     // a shear
        {0, 1, -1, 0, nan, 0},                    // no shift to speak of
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& m : matrices)
        EXPECT_FALSE(QuarterTurn::from_matrix(m[0], m[1], m[2], m[3], m[4], m[5]).has_value())
            << m[0] << " " << m[1] << " " << m[2] << " " << m[3];
}

// Text written up the unrotated page reads across it once a page turned by 90 degrees shows it.
TEST(QuarterTurn, TextReadsAlongAFrameWhereMostCharactersRunAlongX) {
    const QuarterTurn shown = turn_of(kCases[1]), unturned;
    const WrittenLine up{0, -1, 30}, across{1, 0, 10}, down{0, 1, 10};
    EXPECT_TRUE(reads_along({up}, shown));
    EXPECT_FALSE(reads_along({up}, unturned));
    EXPECT_TRUE(reads_along({across}, unturned));
    EXPECT_FALSE(reads_along({across}, shown));  // it runs down the displayed page
    // Weighted by characters, not by lines.
    EXPECT_TRUE(reads_along({up, across, across}, shown));
    EXPECT_FALSE(reads_along({up, across, across, across}, shown));  // half is not most
    EXPECT_FALSE(reads_along({across, across, up, down}, unturned));
    // Lines at a slant count where they lean; 45 degrees leans nowhere.
    EXPECT_TRUE(reads_along({{0.8, 0.6, 3}}, unturned));
    EXPECT_FALSE(reads_along({{std::sqrt(0.5), std::sqrt(0.5), 3}}, unturned));
    // No characters: no frame to read along.
    EXPECT_FALSE(reads_along({}, unturned));
    EXPECT_FALSE(reads_along({{1, 0, 0}}, unturned));
}

}  // namespace
}  // namespace tessarik
