#include "export/hidden_text_filter.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tessarik {
namespace {

using namespace std::string_literals;

struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> expected;
};

class RemoveHiddenText : public testing::TestWithParam<Case> {};

TEST_P(RemoveHiddenText, KeepsWhatTheStateMachineKeeps) {
    EXPECT_EQ(remove_hidden_text(GetParam().content), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RemoveHiddenText,
    testing::Values(
        Case{"OneHiddenObject", "BT\n3 Tr\n(a) Tj\nET", "BT\nET"},
        Case{"EtDoesNotEndTheDropping", "BT\n3 Tr\n(a) Tj\nET\nBT\n(b) Tj\nET", "BT\nET\nBT\nET"},
        Case{"AnotherModeEndsIt", "BT\n3 Tr\n(a) Tj\n0 Tr\n(b) Tj\nET", "BT\n0 Tr\n(b) Tj\nET"},
        Case{"RestoreEndsIt", "BT\n3 Tr\n(a) Tj\nET\nQ\nBT\n(b) Tj\nET", "BT\nET\nQ\nBT\n(b) Tj\nET"},
        Case{"GraphicsBetweenTextObjectsStay", "BT\n3 Tr\n(a) Tj\nET\n0 0 m 9 9 l S\nBT\n(b) Tj\nET",
             "BT\nET\n0 0 m 9 9 l S\nBT\nET"},
        // Starts with 3 and ends with Tr without being exactly "3 Tr": no mode switch at all.
        Case{"NotExactlyThreeTr", "BT\n3  Tr\n(a) Tj\nET", std::nullopt},
        Case{"ThreeTrAfterOtherOperators", "BT\n/F1 9 Tf 3 Tr\n(a) Tj\nET", std::nullopt},
        Case{"NotExactlyThreeTrIsDroppedWhileSuppressing", "BT\n3 Tr\n3  Tr\n(a) Tj\nET", "BT\nET"},
        Case{"OnlyThreeTrLines", "3 Tr\n3 Tr", std::nullopt},
        Case{"Empty", "", std::nullopt},
        // Each kept line keeps its own break; a CR inside data stays a CR.
        Case{"OriginalBreaksKept", "q\r\nBT\r3 Tr\r\n(a) Tj\nET\r\nBI /W 2 ID \x80\r\x0d EI\n",
             "q\r\nBT\rET\r\nBI /W 2 ID \x80\r\x0d EI\n"s},
        Case{"LastLineWithoutBreak", "BT\n3 Tr\n(a) Tj\nET", "BT\nET"},
        Case{"DroppedLastLine", "BT\n3 Tr\n(a) Tj", "BT\n"},
        Case{"BlankLinesAreLines", "\n\nBT\n3 Tr\n\n(a) Tj\nET\n", "\n\nBT\nET\n"},
        Case{"OutsideTextNothingDrops", "3 Tr\n(a) Tj\n", "(a) Tj\n"},
        Case{"NulBytesAreData", "BT\n3 Tr\n(\0) Tj\nET\n\0\n"s, "BT\nET\n\0\n"s}),
    [](const testing::TestParamInfo<Case>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tessarik
