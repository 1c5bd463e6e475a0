/*
 * Tests the checkbook screen and its quick add by feeding scripted keys to a CheckbookDesk and
 * running it from the main menu with runCheckbookFromMenu. Each test then checks the screen the
 * run stopped at, the text and attributes at given rows and columns, the cursor, and the
 * CheckbookState fields. Rows and columns are 1-based, and column 1 holds the frame. Keys are
 * written as text with brace names such as {Enter}.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "testsupport/checkbook_testing.hpp"

namespace calc {
namespace {

// Checkbook choice 1.
constexpr std::string_view OpenQuickAdd = "1{Enter}";

// A balance of 1,500.00, then -25.00, 100.00 and six empty lines: the pass ends at the
// closing menu, which empties the type-ahead.
const std::string FirstPass =
    std::string(OpenQuickAdd) + "150000{Enter}-2500{Enter}10000{Enter}" + repeat("{Enter}", 6) + "{Wait}";

TEST(CheckbookScreenTest, DrawsTitleAdviceAndMenuInsideTheFrame) {
    CheckbookDesk t;
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::CheckbookMenu);
    EXPECT_EQ(t.row(1), "│ CHECKBOOK BALANCE/QUICK ADD" + blanks(30) + "CHECKBOOK/STATEMENT │");
    // Every column from 2 to 79 is highlighted because the two titles meet at column 59.
    for (int c = 2; c <= 79; ++c) EXPECT_EQ(t.attr(1, c), t.highlightAttr()) << c;
    EXPECT_EQ(t.text(8, 5, 40), "IF YOU INTEND TO USE CHECKBOOK/STATEMENT");
    EXPECT_EQ(t.text(9, 5, 41), "AND HAVE MORE THAN 20 OUTSTANDING CHECKS,");
    EXPECT_EQ(t.text(10, 5, 40), "USE THE QUICK ADD FIRST TO ADD UP CHECKS");
    EXPECT_EQ(t.text(11, 5, 24), "AND THEN TRANSFER TOTAL.");
    EXPECT_EQ(t.attr(8, 5), t.normalAttr());
    EXPECT_EQ(t.row(22), "└" + repeat("─", 78) + "┘");
    // The 12-character prompt at column 5 ends at column 16, three blanks fill columns 17 to 19,
    // and the menu line starts at column 20.
    EXPECT_EQ(t.text(23, 5, 73),
              "WHAT NUMBER " + blanks(3) + " 1.CHECKBOOK BALANCE   2.CHECKBOOK/STATEMENT   3.MAIN MENU");
    EXPECT_EQ(t.hc.cursorCol(), 17);
}

TEST(QuickAddTest, EightLinesShowTheRunningBalance) {
    CheckbookDesk t(FirstPass);
    runCheckbookFromMenu(t);
    // 1,500.00 - 25.00 + 100.00 gives 1,575.00. The six empty lines add 0.00 and repeat that
    // balance down to row 19.
    EXPECT_EQ(t.current, Screen::QuickAddClosingMenu);

    EXPECT_EQ(t.text(3, 3, 28), "ENTER BALANCE:      1,500.00");
    EXPECT_EQ(t.text(4, 3, 28), "ADD/SUB      :        -25.00");
    EXPECT_EQ(t.text(5, 3, 28), "BALANCE >    :      1,475.00");
    EXPECT_EQ(t.text(6, 3, 28), "ADD/SUB      :        100.00");
    EXPECT_EQ(t.text(7, 3, 28), "BALANCE >    :      1,575.00");
    for (int row = 8; row <= 18; row += 2) {
        EXPECT_EQ(t.text(row, 3, 28), "ADD/SUB      :          0.00") << row;
        EXPECT_EQ(t.text(row + 1, 3, 28), "BALANCE >    :      1,575.00") << row;
    }
    EXPECT_EQ(t.state.runningBalance[8], 1575.0);
    EXPECT_EQ(t.state.quickEntry[1], -25.0);

    EXPECT_EQ(t.text(20, 3, 30), " PRESS ENTER KEY TO CONTINUE! ");
    EXPECT_EQ(t.text(21, 3, 30), " OR SELECT FROM MENU.         ");
    EXPECT_EQ(t.attr(20, 3), t.highlightAttr());
    EXPECT_EQ(t.attr(21, 32), t.highlightAttr());
    EXPECT_EQ(t.attr(21, 33), t.normalAttr());
    // "DECIMAL POINT IS AUTOMATIC" has gone from the message row.
    EXPECT_EQ(t.row(23),
              blanks(4) + "WHAT NUMBER  " + blanks(4) + "1.CLEAR/START OVER  2.CHECKBOOK/STATEMENT  3.MAIN MENU." + blanks(4));
    // The closing prompt "WHAT NUMBER  " is 13 characters at column 5, so the cursor waits at
    // column 18.
    EXPECT_EQ(t.hc.cursorCol(), 18);
}

TEST(QuickAddTest, AskBalanceShowsTheAutomaticDecimalPoint) {
    CheckbookDesk t{std::string(OpenQuickAdd)};
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::QuickAddAskBalance);
    EXPECT_EQ(t.text(23, 5, 26), "DECIMAL POINT IS AUTOMATIC");
    EXPECT_EQ(t.text(3, 3, 17), "ENTER BALANCE:   ");
    EXPECT_EQ(t.text(8, 3, 45), blanks(45));  // the advice text is gone
    // The balance prompt is 17 characters at column 3, so the cursor waits at column 20.
    EXPECT_EQ(t.hc.cursorCol(), 20);
}

// Amounts are typed in hundredths with commas removed; text that is not a number is 0.
TEST(QuickAddTest, TypedAmountsFollowTheHundredthsConvention) {
    struct Case {
        const char* typed;
        const char* amount;
        const char* balance;
    };
    // The start balance 100 gives 1.00, so each balance is 1.00 plus the amount. For example,
    // "-500" gives -5.00 and a balance of -4.00.
    const Case cases[] = {
        {"1,000", "         10.00", "         11.00"},
        {"/", "          0.00", "          1.00"},
        {"abc", "          0.00", "          1.00"},
        {"-500", "         -5.00", "         -4.00"},
        {"12.34", "          0.12", "          1.12"},
        {"12345678900", "  123456789.00", "  123456790.00"},  // nine digits fill the field without commas
    };
    for (const auto& c : cases) {
        CheckbookDesk t(std::string(OpenQuickAdd) + "100{Enter}" + c.typed + "{Enter}");
        runCheckbookFromMenu(t);
        EXPECT_EQ(t.text(4, 17, 14), c.amount) << c.typed;
        EXPECT_EQ(t.text(5, 17, 14), c.balance) << c.typed;
        // The prompt on row 6 shows that one Enter finishes exactly one line.
        EXPECT_EQ(t.text(6, 3, 15), "ADD/SUB      : ") << c.typed;
    }
}

TEST(QuickAddTest, EnterCarriesTheFinalBalanceIntoAnotherPass) {
    CheckbookDesk t(FirstPass + "{Enter}");
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::QuickAddCarry);
    EXPECT_EQ(t.text(3, 3, 28), "BALANCE >    :      1,575.00");
    EXPECT_EQ(t.text(4, 3, 28), "ADD/SUB      : " + blanks(13));
    // After the carry, only row 3's balance and row 4's prompt show; rows 5-21 are blank and row
    // 23 lost the closing menu.
    for (int row = 5; row <= 21; ++row) EXPECT_EQ(t.text(row, 3, 44), blanks(44)) << row;
    EXPECT_EQ(t.text(23, 2, 78), blanks(78));
    EXPECT_EQ(t.state.startBalance, 1575.0);
    EXPECT_EQ(t.state.runningBalance[1], 0.0);

    // The carried pass adds on to the carried balance.
    CheckbookDesk again(FirstPass + "{Enter}" + "-57500{Enter}" + repeat("{Enter}", 7));
    runCheckbookFromMenu(again);
    EXPECT_EQ(again.current, Screen::QuickAddClosingMenu);
    EXPECT_EQ(again.text(5, 3, 28), "BALANCE >    :      1,000.00");
    EXPECT_EQ(again.text(19, 3, 28), "BALANCE >    :      1,000.00");
}

TEST(QuickAddTest, OneStartsOver) {
    CheckbookDesk t(FirstPass + "1{Enter}");
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::QuickAddAskBalance);
    // The restart returns to QuickAddStart, so the message reappears at column 5; the first three
    // characters from column 2 are blank.
    EXPECT_EQ(t.text(23, 2, 78), "   DECIMAL POINT IS AUTOMATIC" + blanks(49));
    EXPECT_EQ(t.text(3, 3, 33), "ENTER BALANCE:   " + blanks(16));
    for (int row = 4; row <= 21; ++row) EXPECT_EQ(t.text(row, 3, 44), blanks(44)) << row;
    EXPECT_EQ(t.state.startBalance, 0.0);
    EXPECT_EQ(t.state.runningBalance[8], 0.0);
    EXPECT_EQ(t.state.quickEntry[2], 0.0);
}

TEST(QuickAddTest, TwoOpensTheStatementBesideTheLines) {
    CheckbookDesk t(FirstPass + "2{Enter}");
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::StatementScreen);
    // The statement opens beside the finished lines, which stay readable, while rows 20 and 21 are
    // cleared.
    EXPECT_EQ(t.text(4, 46, 15), "STATEMENT BAL: ");
    EXPECT_EQ(t.text(23, 5, 27), "DECIMAL POINT IS AUTOMATIC!");
    EXPECT_EQ(t.text(4, 3, 28), "ADD/SUB      :        -25.00");
    EXPECT_EQ(t.text(19, 3, 28), "BALANCE >    :      1,575.00");
    EXPECT_EQ(t.text(20, 3, 74), blanks(74));
    EXPECT_EQ(t.text(21, 3, 76), blanks(76));
}

// The hidden "/" goes straight to the deposit lines of the statement.
TEST(QuickAddTest, SlashGoesToTheDepositLines) {
    // 20000 becomes the deposit 200.00 and the empty Enter ends the deposits. With a zero
    // statement balance and no checks, the result is 200.00.
    CheckbookDesk t(FirstPass + "/{Enter}20000{Enter}{Enter}");
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::StatementClosingMenu);
    EXPECT_EQ(t.text(17, 47, 13), "       200.00");
    EXPECT_EQ(t.text(21, 34, 43), "CHECKBOOK BALANCE SHOULD BE: " + blanks(8) + "200.00");
    EXPECT_EQ(t.text(20, 3, 30), blanks(30));  // the prompts were cleared
    EXPECT_EQ(t.text(19, 3, 28), "BALANCE >    :      1,575.00");
}

TEST(CheckbookRoutinesTest, ClearQuickAddAreaBlanksTheLeftHalfOnly) {
    CheckbookDesk t;
    auto& s = t.session;
    for (int r = 1; r <= 22; ++r) s.writeAt(r, 1, repeat("x", 79));
    clearQuickAddArea(s);
    // Each entry is the last column blanked on rows 3 to 21. The x left at column 2 and at the
    // column after that value show the clear stays inside the left half.
    const int lastBlank[] = {35, 35, 35, 35, 35, 47, 47, 46, 35, 35, 35, 35, 46, 46, 46, 46, 46, 46, 46};
    for (int r = 3; r <= 21; ++r) {
        const int last = lastBlank[r - 3];
        EXPECT_EQ(t.text(r, 2, last), "x" + blanks(last - 2) + "x") << r;
    }
    // Rows 2 and 22 are untouched.
    EXPECT_EQ(t.text(2, 1, 79), repeat("x", 79));
    EXPECT_EQ(t.text(22, 1, 79), repeat("x", 79));
}

TEST(CheckbookRoutinesTest, ClearCheckbookPromptsDoesNotScroll) {
    CheckbookDesk t;
    auto& s = t.session;
    for (int r = 1; r <= 24; ++r) s.writeAt(r, 1, repeat("x", 79), LineEnd::No);
    clearCheckbookPrompts(s);
    // t.row gives 80 columns, and column 80 was never written.
    EXPECT_EQ(t.row(20), "xx" + blanks(74) + "xxx ");
    EXPECT_EQ(t.row(21), "xx" + blanks(76) + "x ");
    EXPECT_EQ(t.row(23), "xxxx" + blanks(71) + "xxxx ");
    EXPECT_EQ(t.row(24), "xxxx" + blanks(71) + "xxxx ");
    EXPECT_EQ(t.row(22), repeat("x", 79) + " ");
    // Row 1 is unchanged, so writing row 24 did not scroll the screen.
    EXPECT_EQ(t.row(1), repeat("x", 79) + " ");
}

}  // namespace
}  // namespace calc
