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

TEST(TrimAgainst, TheThreeRulesInOrder) {
    const Edges o{100, 200, 300, 400};
    const Case cases[] = {
        {"bottom inside", {0, 100, 500, 250}, o, Trimmed::bottom, 100, 199},
        {"wholly inside its rows", {0, 250, 500, 350}, o, Trimmed::bottom, 250, 199},
        {"top on its top, bottom below", {0, 200, 500, 450}, o, Trimmed::top, 401, 450},
        {"bottom on its bottom, top inside", {0, 300, 500, 400}, o, Trimmed::top, 401, 400},
        {"encloses its centre", {0, 100, 500, 450}, o, Trimmed::bottom, 100, 199},
        {"from above to its bottom, centre outside the columns", {400, 100, 500, 400}, o,
         Trimmed::none, 100, 400},
        {"beside it, sharing rows only", {400, 250, 500, 300}, o, Trimmed::bottom, 250, 199},
        {"above it", {0, 50, 500, 200}, o, Trimmed::none, 50, 200},
        {"below it", {0, 400, 500, 500}, o, Trimmed::none, 400, 500},
    };
    for (const Case& c : cases) {
        Edges e = c.element;
        EXPECT_EQ(trim_against(e, c.obstacle), c.trimmed) << c.what;
        EXPECT_EQ(e.y, c.y) << c.what;
        EXPECT_EQ(e.b, c.b) << c.what;
        EXPECT_EQ(e.x, c.element.x) << c.what;
        EXPECT_EQ(e.r, c.element.r) << c.what;
    }
}

TEST(TrimAgainst, ASecondObstacleSeesWhatTheFirstLeft) {
    Edges e{0, 100, 500, 900};
    EXPECT_EQ(trim_against(e, Edges{0, 800, 500, 1000}), Trimmed::bottom);  // b -> 799
    EXPECT_EQ(trim_against(e, Edges{0, 50, 500, 150}), Trimmed::top);       // y -> 151
    EXPECT_EQ(e.y, 151);
    EXPECT_EQ(e.b, 799);
}

}  // namespace
}  // namespace tessarik
