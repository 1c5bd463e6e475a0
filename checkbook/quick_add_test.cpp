#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "checkbook/checkbook.hpp"
#include "testsupport/desk_fixture.hpp"

namespace calc {
namespace {

// Main menu choice 3, then checkbook choice 1.
constexpr std::string_view OpenQuickAdd = "3{Enter}1{Enter}";

// A balance of 1,500.00, then -25.00, 100.00 and six empty lines: the pass ends at the
// closing menu, which empties the type-ahead.
const std::string FirstPass =
    std::string(OpenQuickAdd) + "150000{Enter}-2500{Enter}10000{Enter}" + repeat("{Enter}", 6) + "{Wait}";

TEST(CheckbookScreenTest, DrawsTitleAdviceAndMenuInsideTheFrame) {
    TestDesk t("3{Enter}");
    t.runFrom(Screen::MainMenu);
    EXPECT_EQ(t.desk.current, Screen::CheckbookMenu);
    EXPECT_EQ(t.row(1), "│ CHECKBOOK BALANCE/QUICK ADD" + blanks(30) + "CHECKBOOK/STATEMENT │");
    for (int c = 2; c <= 79; ++c) EXPECT_EQ(t.attr(1, c), t.highlightAttr()) << c;
    EXPECT_EQ(t.text(8, 5, 40), "IF YOU INTEND TO USE CHECKBOOK/STATEMENT");
    EXPECT_EQ(t.text(9, 5, 41), "AND HAVE MORE THAN 20 OUTSTANDING CHECKS,");
    EXPECT_EQ(t.text(10, 5, 40), "USE THE QUICK ADD FIRST TO ADD UP CHECKS");
    EXPECT_EQ(t.text(11, 5, 24), "AND THEN TRANSFER TOTAL.");
    EXPECT_EQ(t.attr(8, 5), t.normalAttr());
    EXPECT_EQ(t.row(22), "└" + repeat("─", 78) + "┘");
    EXPECT_EQ(t.text(23, 5, 73),
              "WHAT NUMBER " + blanks(3) + " 1.CHECKBOOK BALANCE   2.CHECKBOOK/STATEMENT   3.MAIN MENU");
    EXPECT_EQ(t.hc.cursorCol(), 17);
}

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

TEST(QuickAddTest, EightLinesShowTheRunningBalance) {
    TestDesk t(FirstPass);
    t.runFrom(Screen::MainMenu);
    EXPECT_EQ(t.desk.current, Screen::QuickAddClosingMenu);

    EXPECT_EQ(t.text(3, 3, 28), "ENTER BALANCE:      1,500.00");
    EXPECT_EQ(t.text(4, 3, 28), "ADD/SUB      :        -25.00");
    EXPECT_EQ(t.text(5, 3, 28), "BALANCE >    :      1,475.00");
    EXPECT_EQ(t.text(6, 3, 28), "ADD/SUB      :        100.00");
    EXPECT_EQ(t.text(7, 3, 28), "BALANCE >    :      1,575.00");
    for (int row = 8; row <= 18; row += 2) {
        EXPECT_EQ(t.text(row, 3, 28), "ADD/SUB      :          0.00") << row;
        EXPECT_EQ(t.text(row + 1, 3, 28), "BALANCE >    :      1,575.00") << row;
    }
    EXPECT_EQ(t.desk.checkbook.runningBalance[8], 1575.0);
    EXPECT_EQ(t.desk.checkbook.quickEntry[1], -25.0);

    EXPECT_EQ(t.text(20, 3, 30), " PRESS ENTER KEY TO CONTINUE! ");
    EXPECT_EQ(t.text(21, 3, 30), " OR SELECT FROM MENU.         ");
    EXPECT_EQ(t.attr(20, 3), t.highlightAttr());
    EXPECT_EQ(t.attr(21, 32), t.highlightAttr());
    EXPECT_EQ(t.attr(21, 33), t.normalAttr());
    // "DECIMAL POINT IS AUTOMATIC" has gone from the message row.
    EXPECT_EQ(t.row(23),
              blanks(4) + "WHAT NUMBER  " + blanks(4) + "1.CLEAR/START OVER  2.CHECKBOOK/STATEMENT  3.MAIN MENU." + blanks(4));
    EXPECT_EQ(t.hc.cursorCol(), 18);
}

TEST(QuickAddTest, AskBalanceShowsTheAutomaticDecimalPoint) {
    TestDesk t{std::string(OpenQuickAdd)};
    t.runFrom(Screen::MainMenu);
    EXPECT_EQ(t.desk.current, Screen::QuickAddAskBalance);
    EXPECT_EQ(t.text(23, 5, 26), "DECIMAL POINT IS AUTOMATIC");
    EXPECT_EQ(t.text(3, 3, 17), "ENTER BALANCE:   ");
    EXPECT_EQ(t.text(8, 3, 45), blanks(45));  // the advice text is gone
    EXPECT_EQ(t.hc.cursorCol(), 20);
}

// Amounts are typed in hundredths with commas removed; text that is not a number is 0.
TEST(QuickAddTest, TypedAmountsFollowTheHundredthsConvention) {
    struct Case {
        const char* typed;
        const char* amount;
        const char* balance;
    };
    const Case cases[] = {
        {"1,000", "         10.00", "         11.00"},
        {"/", "          0.00", "          1.00"},
        {"abc", "          0.00", "          1.00"},
        {"-500", "         -5.00", "         -4.00"},
        {"12.34", "          0.12", "          1.12"},
        {"12345678900", "  123456789.00", "  123456790.00"},  // nine digits fill the field without commas
    };
    for (const auto& c : cases) {
        TestDesk t(std::string(OpenQuickAdd) + "100{Enter}" + c.typed + "{Enter}");
        t.runFrom(Screen::MainMenu);
        EXPECT_EQ(t.text(4, 17, 14), c.amount) << c.typed;
        EXPECT_EQ(t.text(5, 17, 14), c.balance) << c.typed;
        EXPECT_EQ(t.text(6, 3, 15), "ADD/SUB      : ") << c.typed;
    }
}

TEST(QuickAddTest, EnterCarriesTheFinalBalanceIntoAnotherPass) {
    TestDesk t(FirstPass + "{Enter}");
    t.runFrom(Screen::MainMenu);
    EXPECT_EQ(t.desk.current, Screen::QuickAddCarry);
    EXPECT_EQ(t.text(3, 3, 28), "BALANCE >    :      1,575.00");
    EXPECT_EQ(t.text(4, 3, 28), "ADD/SUB      : " + blanks(13));
    for (int row = 5; row <= 21; ++row) EXPECT_EQ(t.text(row, 3, 44), blanks(44)) << row;
    EXPECT_EQ(t.text(23, 2, 78), blanks(78));
    EXPECT_EQ(t.desk.checkbook.startBalance, 1575.0);
    EXPECT_EQ(t.desk.checkbook.runningBalance[1], 0.0);

    // The carried pass adds on to the carried balance.
    TestDesk again(FirstPass + "{Enter}" + "-57500{Enter}" + repeat("{Enter}", 7));
    again.runFrom(Screen::MainMenu);
    EXPECT_EQ(again.desk.current, Screen::QuickAddClosingMenu);
    EXPECT_EQ(again.text(5, 3, 28), "BALANCE >    :      1,000.00");
    EXPECT_EQ(again.text(19, 3, 28), "BALANCE >    :      1,000.00");
}

TEST(QuickAddTest, OneStartsOver) {
    TestDesk t(FirstPass + "1{Enter}");
    t.runFrom(Screen::MainMenu);
    EXPECT_EQ(t.desk.current, Screen::QuickAddAskBalance);
    EXPECT_EQ(t.text(23, 2, 78), "   DECIMAL POINT IS AUTOMATIC" + blanks(49));
    EXPECT_EQ(t.text(3, 3, 33), "ENTER BALANCE:   " + blanks(16));
    for (int row = 4; row <= 21; ++row) EXPECT_EQ(t.text(row, 3, 44), blanks(44)) << row;
    EXPECT_EQ(t.desk.checkbook.startBalance, 0.0);
    EXPECT_EQ(t.desk.checkbook.runningBalance[8], 0.0);
    EXPECT_EQ(t.desk.checkbook.quickEntry[2], 0.0);
}

TEST(QuickAddTest, TwoOpensTheStatementBesideTheLines) {
    TestDesk t(FirstPass + "2{Enter}");
    t.runFrom(Screen::MainMenu);
    EXPECT_EQ(t.desk.current, Screen::StatementScreen);
    EXPECT_EQ(t.text(4, 46, 15), "STATEMENT BAL: ");
    EXPECT_EQ(t.text(23, 5, 27), "DECIMAL POINT IS AUTOMATIC!");
    EXPECT_EQ(t.text(4, 3, 28), "ADD/SUB      :        -25.00");
    EXPECT_EQ(t.text(19, 3, 28), "BALANCE >    :      1,575.00");
    EXPECT_EQ(t.text(20, 3, 74), blanks(74));
    EXPECT_EQ(t.text(21, 3, 76), blanks(76));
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

// The hidden "/" goes straight to the deposit lines of the statement.
TEST(QuickAddTest, SlashGoesToTheDepositLines) {
    TestDesk t(FirstPass + "/{Enter}20000{Enter}{Enter}");
    t.runFrom(Screen::MainMenu);
    EXPECT_EQ(t.desk.current, Screen::StatementClosingMenu);
    EXPECT_EQ(t.text(17, 47, 13), "       200.00");
    EXPECT_EQ(t.text(21, 34, 43), "CHECKBOOK BALANCE SHOULD BE: " + blanks(8) + "200.00");
    EXPECT_EQ(t.text(20, 3, 30), blanks(30));  // the prompts were cleared
    EXPECT_EQ(t.text(19, 3, 28), "BALANCE >    :      1,575.00");
}

TEST(CheckbookRoutinesTest, ClearQuickAddAreaBlanksTheLeftHalfOnly) {
    TestDesk t;
    auto& s = t.session;
    for (int r = 1; r <= 22; ++r) s.writeAt(r, 1, repeat("x", 79));
    clearQuickAddArea(s);
    const int lastBlank[] = {35, 35, 35, 35, 35, 47, 47, 46, 35, 35, 35, 35, 46, 46, 46, 46, 46, 46, 46};
    for (int r = 3; r <= 21; ++r) {
        const int last = lastBlank[r - 3];
        EXPECT_EQ(t.text(r, 2, last), "x" + blanks(last - 2) + "x") << r;
    }
    EXPECT_EQ(t.text(2, 1, 79), repeat("x", 79));
    EXPECT_EQ(t.text(22, 1, 79), repeat("x", 79));
}

TEST(CheckbookRoutinesTest, ClearCheckbookPromptsDoesNotScroll) {
    TestDesk t;
    auto& s = t.session;
    for (int r = 1; r <= 24; ++r) s.writeAt(r, 1, repeat("x", 79), LineEnd::No);
    clearCheckbookPrompts(s);
    EXPECT_EQ(t.row(20), "xx" + blanks(74) + "xxx ");
    EXPECT_EQ(t.row(21), "xx" + blanks(76) + "x ");
    EXPECT_EQ(t.row(23), "xxxx" + blanks(71) + "xxxx ");
    EXPECT_EQ(t.row(24), "xxxx" + blanks(71) + "xxxx ");
    EXPECT_EQ(t.row(22), repeat("x", 79) + " ");
    EXPECT_EQ(t.row(1), repeat("x", 79) + " ");
}

}  // namespace
}  // namespace calc
