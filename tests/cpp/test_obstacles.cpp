#include "imagelayout/obstacles.hpp"

#include <gtest/gtest.h>

namespace tessarik {
namespace {

struct Case {
    const char* what;
    Edges element, obstacle;
    Trimmed trimmed;
    double y, b;  // the element's top and bottom afterwards
};

// An element whose text lies above an obstacle it reaches over, or on both sides of it.
bool text_above() { return false; }

TEST(TrimAgainst, TheThreeRulesInOrder) {
    const Edges o{100, 200, 300, 400};
    const Case cases[] = {
        {"bottom inside", {0, 100, 500, 250}, o, Trimmed::bottom, 100, 199},
        {"wholly inside its rows", {0, 250, 500, 350}, o, Trimmed::bottom, 250, 199},
        {"top on its top, bottom below", {0, 200, 500, 450}, o, Trimmed::top, 401, 450},
        {"bottom on its bottom, top inside", {0, 300, 500, 400}, o, Trimmed::top, 401, 400},
        {"encloses its centre", {0, 100, 500, 450}, o, Trimmed::bottom, 100, 199},
        {"reaches over some of its columns", {250, 100, 500, 450}, o, Trimmed::bottom, 100, 199},
        {"from above to its bottom, beside its columns", {300, 100, 500, 400}, o,
         Trimmed::none, 100, 400},
        {"beside it, sharing rows only", {400, 250, 500, 300}, o, Trimmed::bottom, 250, 199},
        {"above it", {0, 50, 500, 200}, o, Trimmed::none, 50, 200},
        {"below it", {0, 400, 500, 500}, o, Trimmed::none, 400, 500},
    };
    for (const Case& c : cases) {
        Edges e = c.element;
        EXPECT_EQ(trim_against(e, c.obstacle, text_above), c.trimmed) << c.what;
        EXPECT_EQ(e.y, c.y) << c.what;
        EXPECT_EQ(e.b, c.b) << c.what;
        EXPECT_EQ(e.x, c.element.x) << c.what;
        EXPECT_EQ(e.r, c.element.r) << c.what;
    }
}

// An element reaching over an obstacle whose text lies below it only (a text band the layout
// cut from the page's top around a table it did not see) keeps the part below; the question
// is asked of no other element.
TEST(TrimAgainst, AnElementOverAnObstacleKeepsTheSideOfItsText) {
    const Edges o{100, 200, 300, 400};
    int asked = 0;
    auto below = [&] {
        ++asked;
        return true;
    };
    Edges over{250, 0, 500, 900};
    EXPECT_EQ(trim_against(over, o, below), Trimmed::top);
    EXPECT_EQ(over.y, 401);
    EXPECT_EQ(over.b, 900);
    for (Edges e : {Edges{0, 100, 500, 250}, Edges{0, 250, 500, 450}, Edges{300, 0, 500, 900},
                    Edges{0, 0, 500, 150}})
        trim_against(e, o, below);
    EXPECT_EQ(asked, 1);
}

TEST(TrimAgainst, ASecondObstacleSeesWhatTheFirstLeft) {
    Edges e{0, 100, 500, 900};
    EXPECT_EQ(trim_against(e, Edges{0, 800, 500, 1000}, text_above), Trimmed::bottom);  // b -> 799
    EXPECT_EQ(trim_against(e, Edges{0, 50, 500, 150}, text_above), Trimmed::top);       // y -> 151
    EXPECT_EQ(e.y, 151);
    EXPECT_EQ(e.b, 799);
}

}  // namespace
}  // namespace tessarik
