#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "testsupport/checkbook_testing.hpp"

namespace calc {
namespace {

// Checkbook choice 2; the statement empties the type-ahead.
constexpr std::string_view OpenStatement = "2{Enter}{Wait}";

std::string statement(std::string_view keys) { return std::string(OpenStatement) + std::string(keys); }

std::string result(std::string_view amount) {
    // The amount is right-aligned in 14 columns, as BalancePicture writes it. For example,
    // "1,259.56" gets 6 leading blanks.
    return "CHECKBOOK BALANCE SHOULD BE: " + blanks(14 - static_cast<int>(amount.size())) + std::string(amount);
}

TEST(StatementTest, ChecksAndDepositsGiveTheCheckbookBalance) {
    // The keys enter 1,234.56, checks of 50.00 and 25.00 ended by an empty line, and one deposit
    // of 100.00 ended by an empty line.
    CheckbookDesk t(statement("123456{Enter}5000{Enter}2500{Enter}{Enter}10000{Enter}{Enter}"));
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::StatementClosingMenu);

    EXPECT_EQ(t.text(4, 46, 29), "STATEMENT BAL:       1,234.56");
    EXPECT_EQ(t.text(5, 48, 24), "ENTER OUTSTANDING CHECKS");
    EXPECT_EQ(t.text(6, 47, 13), "        50.00");
    EXPECT_EQ(t.text(7, 47, 13), "        25.00");
    EXPECT_EQ(t.text(8, 47, 13), "         0.00");
    // The empty third check shows 0.00 on row 8 and no fourth line is asked, so row 9 stays blank.
    EXPECT_EQ(t.text(9, 47, 13), blanks(13));
    EXPECT_EQ(t.text(16, 47, 30), "ENTER DEPOSITS SINCE STATEMENT");
    EXPECT_EQ(t.text(17, 47, 13), "       100.00");
    EXPECT_EQ(t.text(18, 47, 13), "         0.00");
    EXPECT_EQ(t.text(19, 47, 13), blanks(13));

    // The quick-add hint is gone and the result covers "CAPACITY 8 DEPOSITS".
    EXPECT_EQ(t.text(21, 2, 78), blanks(32) + result("1,259.56") + blanks(3));
    EXPECT_EQ(t.attr(21, 10), t.normalAttr());
    EXPECT_EQ(t.text(23, 5, 71),
              "WHAT NUMBER " + blanks(5) + "1. CLEAR/START OVER  2. CHECKBOOK BALANCE  3.MAIN MENU");
    // The 12-character prompt at column 5 leaves the cursor at column 17.
    EXPECT_EQ(t.hc.cursorCol(), 17);

    const auto& st = t.state;
    // creditsTotal includes the statement balance: 1,234.56 + 100.00 = 1,334.56, and 1,334.56 -
    // 75.00 = 1,259.56.
    EXPECT_EQ(st.checksTotal, 75.0);
    EXPECT_EQ(st.creditsTotal, 1334.56);
    EXPECT_EQ(st.reconciledBalance, 1259.56);
    EXPECT_EQ(st.firstDepositText, "10000");
}

TEST(StatementTest, OpensWithTheBalancePromptAndTheAutomaticDecimalPoint) {
    // Keys typed before the statement opens are thrown away.
    CheckbookDesk t("2{Enter}999{Enter}");
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::StatementScreen);
    EXPECT_EQ(t.text(4, 46, 16), "STATEMENT BAL:  ");
    // The cursor waits at column 61, the end of the 15-character prompt at column 46.
    EXPECT_EQ(t.hc.cursorCol(), 61);
    EXPECT_EQ(t.text(23, 2, 78), "   DECIMAL POINT IS AUTOMATIC!" + blanks(48));
    EXPECT_EQ(t.text(8, 3, 45), blanks(45));  // the advice text is gone
}

TEST(StatementTest, EmptyFirstCheckEndsTheChecks) {
    CheckbookDesk t(statement("100{Enter}{Enter}"));
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::DepositEntry);
    // The empty first check still shows 0.00 and ends the checks.
    EXPECT_EQ(t.text(6, 47, 13), "         0.00");
    EXPECT_EQ(t.text(7, 47, 13), blanks(13));
    EXPECT_EQ(t.text(16, 47, 30), "ENTER DEPOSITS SINCE STATEMENT");
    EXPECT_EQ(t.text(21, 10, 28), " ENTER  /  TO USE QUICK ADD ");
    EXPECT_EQ(t.attr(21, 10), t.highlightAttr());
    EXPECT_EQ(t.attr(21, 37), t.highlightAttr());
    EXPECT_EQ(t.attr(21, 38), t.normalAttr());
    EXPECT_EQ(t.text(21, 53, 19), "CAPACITY 8 DEPOSITS");
    // depositEntry blanks 23 columns before writing the "1. " prompt.
    EXPECT_EQ(t.text(17, 47, 23), "1. " + blanks(20));
}

// Only an empty line ends the checks; a lone comma is the amount 0 and the next check follows.
TEST(StatementTest, CapacityTextWhileChecksAreTyped) {
    CheckbookDesk t(statement("100{Enter},{Enter}"));
    runCheckbookFromMenu(t);
    // The trailing blank shows the deposit capacity text has not yet replaced this one.
    EXPECT_EQ(t.text(21, 53, 19), "CAPACITY 20 CHECKS ");
    EXPECT_EQ(t.text(6, 47, 13), "         0.00");
    EXPECT_EQ(t.text(7, 47, 3), "2. ");
    // Row 16 stays blank until the checks end.
    EXPECT_EQ(t.text(16, 47, 30), blanks(30));
}

TEST(StatementTest, TwentyChecksGoStraightToTheDeposits) {
    std::string keys = "500000{Enter}";
    // Check k is typed as k*100, which shows as k.00. No empty line is typed, because after check
    // 20 the loop ends by count.
    for (int k = 1; k <= 20; ++k) keys += std::to_string(k * 100) + "{Enter}";
    CheckbookDesk t(statement(keys));
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::DepositEntry);
    EXPECT_EQ(t.text(17, 47, 3), "1. ");

    for (int k = 1; k <= 20; ++k) {
        // These positions mirror checkPlace: checks 1-10 on rows 6-15 at column 47, and checks
        // 11-20 on rows 6-15 at column 61.
        const int row = k <= 10 ? 5 + k : k - 5;
        const int col = k <= 10 ? 47 : 61;
        const std::string amount = std::to_string(k) + ".00";
        // Check 15 is written through "#,###,###.##" and ends one column short of the others.
        const int width = k == 15 ? 12 : 13;
        EXPECT_EQ(t.text(row, col, 13), blanks(width - static_cast<int>(amount.size())) + amount +
                                             blanks(13 - width))
            << "check " << k;
        EXPECT_EQ(t.state.outstandingCheck[k], k) << k;
    }

    t.type("{Enter}");
    t.runFrom(Screen::DepositEntry);
    EXPECT_EQ(t.text(21, 34, 43), result("4,790.00"));  // 5,000.00 - 210.00
}

TEST(StatementTest, CheckFifteenEndsInColumn72) {
    // Fourteen checks of 0.01, then 1,234,567.89 as check 15 and 12,345.67 as check 16.
    std::string keys = "0{Enter}" + repeat("1{Enter}", 14) + "123456789{Enter}1234567{Enter}{Enter}";
    CheckbookDesk t(statement(keys));
    runCheckbookFromMenu(t);
    // Check 15's 12-character picture ends at column 72, leaving column 73 blank. Check 16, at 13
    // characters, ends at column 73.
    EXPECT_EQ(t.text(10, 61, 13), "1,234,567.89 ");
    EXPECT_EQ(t.text(11, 61, 13), "    12,345.67");
}

TEST(StatementTest, EightDepositsGoStraightToTheResult) {
    std::string keys = "100000{Enter}2500{Enter}{Enter}";
    // Deposits of 10.00 to 80.00 total 360.00, and the eighth ends the deposits without an empty
    // line.
    for (int k = 1; k <= 8; ++k) keys += std::to_string(k * 1000) + "{Enter}";
    CheckbookDesk t(statement(keys));
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::StatementClosingMenu);
    for (int k = 1; k <= 8; ++k) {
        // These positions mirror depositPlace: deposits 1-4 on rows 17-20 at column 47, and
        // deposits 5-8 on rows 13-16 at column 61.
        const int row = k <= 4 ? 16 + k : 12 + k;
        const int col = k <= 4 ? 47 : 61;
        EXPECT_EQ(t.text(row, col, 13), blanks(8) + std::to_string(k) + "0.00") << "deposit " << k;
    }
    // 1,000.00 + 360.00 - 25.00
    EXPECT_EQ(t.text(21, 34, 43), result("1,335.00"));
}

TEST(StatementTest, EmptyFirstDepositGivesTheResultAtOnce) {
    CheckbookDesk t(statement("100000{Enter}2500{Enter}{Enter}{Enter}"));
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::StatementClosingMenu);
    EXPECT_EQ(t.text(17, 47, 13), "         0.00");
    EXPECT_EQ(t.text(18, 47, 13), blanks(13));
    // 1,000.00 - 25.00, with no deposits.
    EXPECT_EQ(t.text(21, 34, 43), result("975.00"));
}

TEST(StatementTest, SlashAtASecondDepositIsZero) {
    CheckbookDesk t(statement("100000{Enter}5000{Enter}{Enter}5000{Enter}/{Enter}2500{Enter}{Enter}"));
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::StatementClosingMenu);
    EXPECT_EQ(t.text(18, 47, 13), "         0.00");
    EXPECT_EQ(t.text(19, 47, 13), "        25.00");
    EXPECT_EQ(t.text(20, 47, 13), "         0.00");
    // 1,000.00 + 50.00 + 0.00 + 25.00 - 50.00.
    EXPECT_EQ(t.text(21, 34, 43), result("1,025.00"));
}

// "/" at deposit line 1: the quick add adds up the deposits, and "/" at "WHICH ONE ? " comes
// back to deposit line 1 with the statement balance and the checks kept.
const std::string ToQuickAdd = statement("100000{Enter}5000{Enter}{Enter}/{Enter}");
// QuickAddPass enters a balance of 20.00 and an entry of 30.00, giving 50.00 through row 19 after
// seven empty lines.
const std::string QuickAddPass = "2000{Enter}3000{Enter}" + repeat("{Enter}", 7) + "{Wait}";

TEST(StatementTest, SlashAtTheFirstDepositCallsTheQuickAdd) {
    CheckbookDesk t(ToQuickAdd);
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::QuickAddAskBalance);
    EXPECT_EQ(t.text(3, 3, 17), "ENTER BALANCE:   ");
    // The hint on row 21 lies inside the quick-add area, which depositEntry cleared before
    // leaving.
    EXPECT_EQ(t.text(21, 3, 44), blanks(44));  // the hint has gone with the quick-add area
    // QuickAddStart is skipped, so the statement's own message is still on row 23.
    EXPECT_EQ(t.text(23, 5, 27), "DECIMAL POINT IS AUTOMATIC!");
    // The statement balance stays on row 4 during the quick add.
    EXPECT_EQ(t.text(4, 61, 14), "      1,000.00");
    EXPECT_EQ(t.state.firstDepositText, "/");
}

TEST(StatementTest, QuickAddFromTheStatementEndsWithWhichOne) {
    CheckbookDesk t(ToQuickAdd + QuickAddPass + "x{Enter}");
    runCheckbookFromMenu(t);
    // WHICH ONE is read inside the QuickAddAskBalance screen's call, so that is where the run
    // stops.
    EXPECT_EQ(t.current, Screen::QuickAddAskBalance);
    EXPECT_EQ(t.text(19, 3, 28), "BALANCE >    :         50.00");
    EXPECT_EQ(t.text(23, 22, 44), " ENTER  /  TO RETURN TO CHECKBOOK/STATEMENT ");
    EXPECT_EQ(t.attr(23, 22), t.highlightAttr());
    EXPECT_EQ(t.attr(23, 65), t.highlightAttr());
    // Only Enter and "/" are taken: "x" is asked again.
    EXPECT_EQ(t.text(23, 5, 14), "WHICH ONE ?  x");
    EXPECT_EQ(t.state.whichOneAnswer, "x");
    EXPECT_EQ(t.hc.cursorRow(), 23);
    // "WHICH ONE ? " covers columns 5 to 16 and the one-blank prompt at column 17 puts the cursor
    // at column 18.
    EXPECT_EQ(t.hc.cursorCol(), 18);
}

TEST(StatementTest, WhichOneEnterCarriesAndAsksAgain) {
    // Enter carries 50.00 to row 3, and -10.00 brings it to 40.00. Because firstDepositText is
    // still "/", WHICH ONE is asked again.
    CheckbookDesk t(ToQuickAdd + QuickAddPass + "{Enter}-1000{Enter}" + repeat("{Enter}", 7) + "{Wait}");
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.text(3, 3, 28), "BALANCE >    :         50.00");
    EXPECT_EQ(t.text(19, 3, 28), "BALANCE >    :         40.00");
    EXPECT_EQ(t.text(23, 5, 12), "WHICH ONE ? ");
    EXPECT_EQ(t.state.firstDepositText, "/");
}

// Deposit line 1 and "WHICH ONE ? " compare the answer as typed: "/," is neither "/".
TEST(StatementTest, SlashWithACommaIsNotTheSlash) {
    CheckbookDesk deposit(statement("100000{Enter}{Enter}/,{Enter}"));
    runCheckbookFromMenu(deposit);
    EXPECT_EQ(deposit.current, Screen::DepositEntry);
    EXPECT_EQ(deposit.text(17, 47, 13), "         0.00");
    EXPECT_EQ(deposit.text(18, 47, 3), "2. ");  // the next deposit is asked
    EXPECT_EQ(deposit.text(3, 3, 17), blanks(17));  // no quick add
    EXPECT_EQ(deposit.state.firstDepositText, "/,");

    CheckbookDesk which(ToQuickAdd + QuickAddPass + "/,{Enter}");
    runCheckbookFromMenu(which);
    EXPECT_EQ(which.current, Screen::QuickAddAskBalance);
    EXPECT_EQ(which.state.whichOneAnswer, "/,");
    // The "/" mark stays set because WHICH ONE did not accept "/,".
    EXPECT_EQ(which.state.firstDepositText, "/");
    EXPECT_EQ(which.text(23, 5, 15), "WHICH ONE ?  /,");
    EXPECT_EQ(which.hc.cursorRow(), 23);
    EXPECT_EQ(which.hc.cursorCol(), 18);
}

TEST(StatementTest, RoundTripThroughTheQuickAddKeepsTheChecks) {
    CheckbookDesk back(ToQuickAdd + QuickAddPass + "/{Enter}");
    runCheckbookFromMenu(back);
    EXPECT_EQ(back.current, Screen::DepositEntry);
    EXPECT_EQ(back.text(17, 47, 23), "1. " + blanks(20));
    // The cursor waits at column 50, after "1. " at column 47.
    EXPECT_EQ(back.hc.cursorCol(), 50);
    EXPECT_EQ(back.text(20, 3, 76), blanks(76));  // "PRESS ENTER" and the capacity text are gone
    EXPECT_EQ(back.text(21, 3, 76), blanks(76));
    EXPECT_EQ(back.text(19, 3, 28), "BALANCE >    :         50.00");  // still readable
    EXPECT_EQ(back.state.firstDepositText, "");

    CheckbookDesk t(ToQuickAdd + QuickAddPass + "/{Enter}5000{Enter}{Enter}");
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::StatementClosingMenu);
    EXPECT_EQ(t.text(17, 47, 13), "        50.00");
    // 1,000.00 + 50.00 - 50.00: the check typed before the quick add still counts.
    EXPECT_EQ(t.text(21, 34, 43), result("1,000.00"));
    EXPECT_EQ(t.state.checksTotal, 50.0);
}

// FinishedStatement ends at the closing menu with a balance of 1,234.56, a check of 50.00 and a
// deposit of 100.00.
const std::string FinishedStatement = statement("123456{Enter}5000{Enter}{Enter}10000{Enter}{Enter}");

TEST(StatementTest, ClosingMenuOneStartsAnotherStatement) {
    CheckbookDesk t(FinishedStatement + "1{Enter}");
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::StatementScreen);
    // Choice 1 resets the state and clears the right half. The statement then asks its balance
    // again.
    EXPECT_EQ(t.text(4, 46, 32), "STATEMENT BAL: " + blanks(17));
    for (int row = 5; row <= 9; ++row) EXPECT_EQ(t.text(row, 46, 32), blanks(32)) << row;
    // Row 21's result is also blank, because clearCheckbookPrompts clears rows 20 and 21.
    for (int row = 10; row <= 21; ++row) EXPECT_EQ(t.text(row, 47, 31), blanks(31)) << row;
    EXPECT_EQ(t.text(23, 5, 27), "DECIMAL POINT IS AUTOMATIC!");
    const auto& st = t.state;
    EXPECT_EQ(st.statementBalance, 0.0);
    EXPECT_EQ(st.outstandingCheck[1], 0.0);
    EXPECT_EQ(st.deposit[1], 0.0);
    EXPECT_EQ(st.reconciledBalance, 0.0);
}

TEST(StatementTest, ClosingMenuTwoOpensTheQuickAdd) {
    // Choice 2 resets the statement, clears both halves and goes through QuickAddStart, so the
    // message without "!" appears.
    CheckbookDesk t(FinishedStatement + "2{Enter}");
    runCheckbookFromMenu(t);
    EXPECT_EQ(t.current, Screen::QuickAddAskBalance);
    EXPECT_EQ(t.text(3, 3, 17), "ENTER BALANCE:   ");
    EXPECT_EQ(t.text(23, 5, 26), "DECIMAL POINT IS AUTOMATIC");
    for (int row = 4; row <= 21; ++row) EXPECT_EQ(t.text(row, 47, 31), blanks(31)) << row;
    EXPECT_EQ(t.state.checksTotal, 0.0);
}

TEST(StatementTest, ClearStatementAreaBlanksTheRightHalfOnly) {
    CheckbookDesk t;
    auto& s = t.session;
    for (int r = 1; r <= 22; ++r) s.writeAt(r, 1, repeat("x", 79));
    clearStatementArea(s);
    // Rows 4-9 are blanked from column 46 to 77, and rows 10-20 from column 47 to 77. Column 78
    // keeps its x.
    for (int r = 4; r <= 9; ++r) EXPECT_EQ(t.text(r, 45, 34), "x" + blanks(32) + "x") << r;
    for (int r = 10; r <= 20; ++r) EXPECT_EQ(t.text(r, 46, 33), "x" + blanks(31) + "x") << r;
    EXPECT_EQ(t.text(3, 1, 79), repeat("x", 79));
    // Row 21 is untouched, so the result line there needs clearCheckbookPrompts.
    EXPECT_EQ(t.text(21, 1, 79), repeat("x", 79));
}

}  // namespace
}  // namespace calc
