/*
 * Drives readMenu with scripted keystrokes and checks the place it returns, the text it reports
 * and what it leaves on the screen. One table covers the comma rule, the default answer and the
 * number range in a single loop. Separate tests cover the prompt's place with its blanks and the
 * type-ahead option.
 */
#include "desk/menu.hpp"

#include <gtest/gtest.h>

#include "testsupport/family_fixture.hpp"

namespace calc {
namespace {

// The colour monitor's pairs: notice 0 on 9, highlight 4 on 7, normal 15 on 9.
class MenuTest : public ::testing::Test, public SessionFixture<> {
protected:
    MenuTest() {
        session.setNormal();
        hc.console.clearScreen();
    }
};

struct MenuCase {
    const char* keys;
    Commas commas;
    std::optional<std::string_view> defaultAnswer;
    std::optional<NumberRange> defaultOutside;
    // A place in the answers {"1", "2", "3", ""}: 3 is the empty line, so ",," with commas removed
    // selects 3 and reports "".
    std::size_t chosen;
    const char* typed;
};

// Each script ends with an answer that selects; the ones before it select nothing.
const MenuCase Cases[] = {
    {"3{Enter}", Commas::Removed, {}, {}, 2, "3"},
    {"9{Enter}x{Enter} 1{Enter}1.{Enter}2{Enter}", Commas::Removed, {}, {}, 1, "2"},
    {"1,{Enter}", Commas::Removed, {}, {}, 0, "1"},
    {",,{Enter}", Commas::Removed, {}, {}, 3, ""},
    {"1,{Enter}{Enter}", Commas::AsTyped, {}, {}, 3, ""},
    {"{Enter}", Commas::Removed, "1", {}, 0, ""},
    {"7{Enter}", Commas::Removed, "1", NumberRange{1, 5}, 0, "7"},
    {"x{Enter}", Commas::Removed, "1", NumberRange{1, 5}, 0, "x"},
    {"4.5{Enter}5{Enter}9{Enter}", Commas::Removed, "1", NumberRange{1, 5}, 0, "9"},
    {"3{Enter}", Commas::Removed, "1", NumberRange{1, 5}, 2, "3"},
};

TEST_F(MenuTest, AsksAgainUntilAnAnswerSelects) {
    for (const MenuCase& c : Cases) {
        type(c.keys);
        // Starts as "unset" so that a case expecting "" shows readMenu did write it.
        std::string typed = "unset";
        const std::size_t chosen = readMenu(session,
            {.row = 23, .column = 5, .prompt = "WHAT NUMBER ", .answers = {"1", "2", "3", ""},
             .commas = c.commas, .defaultAnswer = c.defaultAnswer, .defaultOutside = c.defaultOutside},
            &typed);
        EXPECT_EQ(chosen, c.chosen) << c.keys;
        EXPECT_EQ(typed, c.typed) << c.keys;
        // Nothing may remain queued, so the script's last answer is the one that selected and
        // every earlier one was asked again.
        EXPECT_EQ(hc.device.keysLeft(), 0u) << c.keys;
    }
}

TEST_F(MenuTest, PromptSitsAtItsPlaceAndBlanksComeFirst) {
    session.writeAt(23, 1, std::string(40, 'x'), LineEnd::No);
    type("2{Enter}");
    EXPECT_EQ(readMenu(session, {.row = 23, .column = 5, .prompt = "WHAT NUMBER ", .answers = {"1", "2"},
                                 .blanksBefore = 16}),
              1u);
    // The blanks cover columns 5 to 20. The 12-character prompt and the answer fill 5 to 17, so
    // three blanks remain before the x's from column 21: 4 + 12 + 1 + 3 + 20 = 40.
    EXPECT_EQ(hc.text(23, 1, 40), "xxxxWHAT NUMBER 2   " + std::string(20, 'x'));
}

// Keys before {Wait} are typed ahead of the prompt.
std::size_t chosenAfterTypeAhead(bool discard) {
    // With the type-ahead discarded only "2" is read (place 1); when it is kept, "1" answers first
    // (place 0).
    SessionFixture t("1{Enter}{Wait}2{Enter}");
    return readMenu(t.session, {.row = 21, .column = 15, .prompt = "What Number ", .answers = {"1", "2"},
                              .discardTypeAhead = discard});
}

TEST(MenuTypeAhead, IsDiscardedOnlyWhenAsked) {
    EXPECT_EQ(chosenAfterTypeAhead(true), 1u);
    EXPECT_EQ(chosenAfterTypeAhead(false), 0u);
}

}  // namespace
}  // namespace calc
