// Checkbook paths that reach calcmain's shell: the main menu drawn, and the adding machine's
// balance the quick add's closing menu keeps or drops on the way there.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "testsupport/desk_fixture.hpp"

namespace calc {
namespace {

// Main menu choice 3, then checkbook choice 1.
constexpr std::string_view OpenQuickAdd = "3{Enter}1{Enter}";

// A balance of 1,500.00, then -25.00, 100.00 and six empty lines: the pass ends at the
// closing menu, which empties the type-ahead.
const std::string FirstPass =
    std::string(OpenQuickAdd) + "150000{Enter}-2500{Enter}10000{Enter}" + repeat("{Enter}", 6) + "{Wait}";

// Main menu choice 3, then checkbook choice 2; the statement empties the type-ahead.
constexpr std::string_view OpenStatement = "3{Enter}2{Enter}{Wait}";

std::string statement(std::string_view keys) { return std::string(OpenStatement) + std::string(keys); }

std::string result(std::string_view amount) {
    return "CHECKBOOK BALANCE SHOULD BE: " + blanks(14 - static_cast<int>(amount.size())) + std::string(amount);
}

const std::string FinishedStatement = statement("123456{Enter}5000{Enter}{Enter}10000{Enter}{Enter}");

// The answer is compared as typed: a blank, a point or a comma make it select nothing.
TEST(CheckbookScreenTest, MenuTakesOnlyTheExactAnswer) {
    for (const char* answer : {" 1", "1.", "1,", "", "4"}) {
        TestDesk t("3{Enter}" + std::string(answer) + "{Enter}");
        t.runFrom(Screen::MainMenu);
        EXPECT_EQ(t.desk.current, Screen::CheckbookMenu) << answer;
        EXPECT_EQ(t.desk.checkbook.checkbookChoice, answer);
        EXPECT_EQ(t.text(8, 5, 20), "IF YOU INTEND TO USE") << answer;
        EXPECT_EQ(t.text(3, 3, 14), blanks(14)) << answer;
    }
    TestDesk main("3{Enter}3{Enter}");
    main.runFrom(Screen::MainMenu);
    EXPECT_EQ(main.desk.current, Screen::MainMenu);
    EXPECT_EQ(main.text(11, 36, 9), "Main Menu");
}

// Where each answer of the closing menu leads; "5" and "/" are not shown in the menu line.
TEST(QuickAddTest, ClosingMenuAnswers) {
    struct Case {
        const char* typed;
        Screen next;
    };
    const Case cases[] = {
        {"1,", Screen::QuickAddAskBalance},  // commas are removed here
        {"3", Screen::MainMenu},
        {"5", Screen::MainMenu},
        {"/", Screen::DepositEntry},
        {"4", Screen::QuickAddClosingMenu},
        {"1.", Screen::QuickAddClosingMenu},
    };
    for (const auto& c : cases) {
        TestDesk t(FirstPass + c.typed + "{Enter}");
        t.desk.adding.carriedBalance = 12.34;
        t.runFrom(Screen::MainMenu);
        EXPECT_EQ(t.desk.current, c.next) << c.typed;
    }
}

TEST(QuickAddTest, MainMenuAnswersKeepOrDropTheCarriedBalance) {
    TestDesk three(FirstPass + "3{Enter}");
    three.desk.adding.carriedBalance = 12.34;
    three.runFrom(Screen::MainMenu);
    EXPECT_EQ(three.desk.current, Screen::MainMenu);
    EXPECT_EQ(three.desk.adding.carriedBalance, 12.34);
    EXPECT_EQ(three.desk.checkbook.startBalance, 0.0);
    EXPECT_EQ(three.desk.checkbook.runningBalance[8], 0.0);

    TestDesk five(FirstPass + "5{Enter}");
    five.desk.adding.carriedBalance = 12.34;
    five.desk.adding.tapeTotal = 5;
    five.runFrom(Screen::MainMenu);
    EXPECT_EQ(five.desk.current, Screen::MainMenu);
    EXPECT_EQ(five.desk.adding.carriedBalance, 0.0);
    EXPECT_EQ(five.desk.adding.tapeTotal, 0.0);
}

TEST(StatementTest, ClosingMenuTakesOnlyTheExactAnswer) {
    for (const char* answer : {"1,", " 3", "", "4"}) {
        TestDesk t(FinishedStatement + answer + "{Enter}");
        t.runFrom(Screen::MainMenu);
        EXPECT_EQ(t.desk.current, Screen::StatementClosingMenu) << answer;
        EXPECT_EQ(t.text(21, 34, 43), result("1,284.56")) << answer;
        EXPECT_EQ(t.text(23, 5, 12), "WHAT NUMBER ") << answer;
    }
    TestDesk t(FinishedStatement + "3{Enter}");
    t.runFrom(Screen::MainMenu);
    EXPECT_EQ(t.desk.current, Screen::MainMenu);
    EXPECT_EQ(t.desk.checkbook.statementBalance, 0.0);
    EXPECT_EQ(t.text(11, 36, 9), "Main Menu");
}

}  // namespace
}  // namespace calc
