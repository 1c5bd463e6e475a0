// The checkbook screen's title, advice and opening menu, and the quick add on its left half:
// a balance, eight amounts with the running balance after each, and a closing menu.
#include <string>
#include <string_view>

#include "checkbook/checkbook.hpp"
#include "console/amount.hpp"
#include "desk/frames.hpp"
#include "console/number.hpp"
#include "desk/menu.hpp"

namespace calc {

namespace {

// The two titles together highlight row 1 from column 2 to 79. These 58 characters span columns 2
// to 59, and the statement title, written at column 59, overwrites this one's trailing blank and
// runs to column 79.
constexpr std::string_view QuickAddTitle = " CHECKBOOK BALANCE/QUICK ADD                              ";
constexpr std::string_view StatementTitle = " CHECKBOOK/STATEMENT ";
constexpr std::string_view CheckbookMenuLine = " 1.CHECKBOOK BALANCE   2.CHECKBOOK/STATEMENT   3.MAIN MENU";
constexpr std::string_view QuickAddClosingLine = "1.CLEAR/START OVER  2.CHECKBOOK/STATEMENT  3.MAIN MENU.";
constexpr std::string_view ReturnOffer = " ENTER  /  TO RETURN TO CHECKBOOK/STATEMENT ";
constexpr std::string_view PressEnter = " PRESS ENTER KEY TO CONTINUE! ";
constexpr std::string_view OrSelect = " OR SELECT FROM MENU.         ";
constexpr std::string_view AskBalance = "ENTER BALANCE:   ";
constexpr std::string_view BalanceLabel = "BALANCE >    : ";
constexpr std::string_view AddSub = "ADD/SUB      : ";
// Amounts go at column 17, over the trailing blank of the 15-character labels written at column 3.
// The 14-character picture ends them at column 30, so a label with its amount fills columns 3 to
// 30.
constexpr std::string_view AmountPicture = "###,###,###.##";
constexpr int AmountColumn = 17;

// These pin the lengths that the column arithmetic in this file and the tests depends on; text
// edited to another length stops the build.
static_assert(QuickAddTitle.size() == 58 && StatementTitle.size() == 21);
static_assert(CheckbookMenuLine.size() == 58 && QuickAddClosingLine.size() == 55 && ReturnOffer.size() == 44);
static_assert(PressEnter.size() == 30 && OrSelect.size() == 30);
static_assert(AskBalance.size() == 17 && BalanceLabel.size() == 15 && AddSub.size() == 15);

void writeAmount(Session& s, int row, double value) {
    s.writeAt(row, AmountColumn, formatPicture(value, AmountPicture));
}

// Asked only when the quick add runs on behalf of the statement: Enter carries the balance
// into another pass, "/" goes back to deposit line 1.
Screen whichOne(Session& s, CheckbookState& st) {
    s.writeAt(23, 5, "WHICH ONE ? ");
    // readMenu returns the position of the matched answer in .answers, so 0 is a bare Enter and 1
    // is "/". The answer is compared as typed, so "/," matches neither.
    const std::size_t answer = readMenu(
        s, {.row = 23, .column = 17, .prompt = " ", .answers = {"", "/"}, .commas = Commas::AsTyped}, &st.whichOneAnswer);
    switch (answer) {
    case 0:
        st.startBalance = st.runningBalance[QuickAddLines];
        clearMessageRow(s);
        clearQuickAddArea(s);
        return Screen::QuickAddCarry;
    case 1:
        st.firstDepositText.clear();
        clearCheckbookPrompts(s);
        return Screen::DepositEntry;
    }
    // Reached only for an index other than the two answers handled above.
    answerOutsideMenu(answer);
}

// The eight ADD/SUB lines from row 4 on, each followed by its running balance, then the
// closing offer.
Screen quickAddLines(Session& s, CheckbookState& st) {
    for (int k = 1; k <= QuickAddLines; ++k) {
        // Entry k goes on row 2+2k and its balance on the row below: k=1 uses rows 4 and 5, and
        // k=8 uses rows 18 and 19.
        const int row = 2 + 2 * k;
        st.quickEntry[k] = typedAmount(s.readAt(row, 3, AddSub));
        writeAmount(s, row, st.quickEntry[k]);
        // The first line adds to the start balance and each later line adds to the balance above
        // it. For example, 1,500.00 plus -25.00 gives 1,475.00 on row 5.
        const double previous = k == 1 ? st.startBalance : st.runningBalance[k - 1];
        st.runningBalance[k] = store(Extended{previous} + Extended{st.quickEntry[k]});
        s.writeAt(row + 1, 3, BalanceLabel);
        writeAmount(s, row + 1, st.runningBalance[k]);
    }

    // Keys typed ahead during the eight lines are thrown away, so the closing prompt only sees
    // keys typed after it appears.
    s.console.discardTypeAhead();
    s.writeHighlighted(20, 3, PressEnter);
    s.writeHighlighted(21, 3, OrSelect);
    clearMessageRow(s);
    if (st.firstDepositText == "/") {
        s.writeHighlighted(23, 22, ReturnOffer);
        return whichOne(s, st);
    }
    // Only the menu line is drawn here; the answer is read by the QuickAddClosingMenu screen.
    s.writeAt(23, 22, QuickAddClosingLine);
    return Screen::QuickAddClosingMenu;
}

}  // namespace

// Blanks columns 3 to 35 on rows 3-7 and 11-14, columns 3 to 47 on rows 8-9, and columns 3 to 46
// on row 10 and rows 15-21. The wider rows also remove the advice text and the prompts on rows
// 20-21.
void clearQuickAddArea(Session& s) {
    const std::string narrow(33, ' ');
    const std::string wide(44, ' ');
    for (int r = 3; r <= 7; ++r) s.writeAt(r, 3, narrow);
    s.writeAt(8, 3, std::string(45, ' '));
    s.writeAt(9, 3, std::string(45, ' '));
    s.writeAt(10, 3, wide);
    for (int r = 11; r <= 14; ++r) s.writeAt(r, 3, narrow);
    for (int r = 15; r <= 21; ++r) s.writeAt(r, 3, wide);
}

void resetQuickAdd(Session& s, CheckbookState& st) {
    st.startBalance = 0;
    st.quickEntry.fill(0);
    st.runningBalance.fill(0);
    clearQuickAddArea(s);
}

// Blanks columns 3 to 76 on row 20, columns 3 to 78 on row 21, and columns 5 to 75 on rows 23 and
// 24. Row 24 is written with LineEnd::No so that writing the last row does not scroll the screen.
void clearCheckbookPrompts(Session& s) {
    s.writeAt(20, 3, std::string(74, ' '));
    s.writeAt(21, 3, std::string(76, ' '));
    s.writeAt(23, 5, std::string(71, ' '));
    s.writeAt(24, 5, std::string(71, ' '), LineEnd::No);
}

Screen checkbookScreen(Session& s) {
    s.writeHighlighted(1, 2, QuickAddTitle);
    s.writeHighlighted(1, 59, StatementTitle);
    clearQuickAddArea(s);
    s.writeAt(8, 5, "IF YOU INTEND TO USE CHECKBOOK/STATEMENT");
    s.writeAt(9, 5, "AND HAVE MORE THAN 20 OUTSTANDING CHECKS,");
    s.writeAt(10, 5, "USE THE QUICK ADD FIRST TO ADD UP CHECKS");
    s.writeAt(11, 5, "AND THEN TRANSFER TOTAL.");
    return Screen::CheckbookMenu;
}

// The answer is compared as typed: " 1", "1." and "1," select nothing.
Screen checkbookMenu(Session& s, CheckbookState& st) {
    // The menu line is drawn at column 20 first. The 12-character prompt at column 5 then leaves
    // the cursor at column 17.
    s.writeAt(23, 20, CheckbookMenuLine);
    const std::size_t choice = readMenu(s, {.row = 23, .column = 5, .prompt = "WHAT NUMBER ",
                                            .answers = {"1", "2", "3"}, .commas = Commas::AsTyped},
                                        &st.checkbookChoice);
    switch (choice) {
    case 0:
        clearQuickAddArea(s);
        clearMessageRow(s);
        return Screen::QuickAddStart;
    case 1:
        clearQuickAddArea(s);
        clearMessageRow(s);
        return Screen::StatementScreen;
    // The main menu is left without clearing either half.
    case 2: return Screen::MainMenu;
    }
    answerOutsideMenu(choice);
}

Screen quickAddStart(Session& s) {
    // This message stays on row 23 until quickAddLines clears the message row at the end of the
    // pass.
    s.writeAt(23, 5, "DECIMAL POINT IS AUTOMATIC");
    return Screen::QuickAddAskBalance;
}

Screen quickAddAskBalance(Session& s, CheckbookState& st) {
    // The balance is typed in hundredths, as the tests show: 150000 gives 1,500.00.
    st.startBalance = typedAmount(s.readAt(3, 3, AskBalance));
    writeAmount(s, 3, st.startBalance);
    return quickAddLines(s, st);
}

// Another pass that starts from the final balance of the last one.
Screen quickAddCarry(Session& s, CheckbookState& st) {
    for (int k = 1; k <= QuickAddLines; ++k) st.quickEntry[k] = 0;
    // Balances 1 to 7 are zeroed but balance 8 is kept, because the next line reads it as the new
    // start. Zeroing it too would start every carried pass from 0.
    for (int k = 1; k < QuickAddLines; ++k) st.runningBalance[k] = 0;
    clearQuickAddArea(s);
    st.startBalance = st.runningBalance[QuickAddLines];
    // The BALANCE label, rather than the ENTER BALANCE prompt, marks a carried start that is not
    // asked for.
    s.writeAt(3, 3, BalanceLabel);
    writeAmount(s, 3, st.startBalance);
    return quickAddLines(s, st);
}

Screen quickAddRestart(Session& s, CheckbookState& st) {
    st.startBalance = 0;
    st.quickEntry.fill(0);
    st.runningBalance.fill(0);
    clearQuickAddArea(s);
    return Screen::QuickAddStart;
}

// "5" (back to the main menu dropping the adding machine's carried balance too) and "/"
// (straight to the deposit lines) are not shown in the menu line.
Screen quickAddClosingMenu(Session& s, CheckbookState& st) {
    // Answers map by position: Enter carries, "1" restarts, "2" opens the statement, "3" goes to
    // the main menu, and "5" and "/" are the hidden choices.
    const std::size_t answer =
        readMenu(s, {.row = 23, .column = 5, .prompt = "WHAT NUMBER  ", .answers = {"", "1", "2", "3", "5", "/"},
                     .discardTypeAhead = true},
                 &st.quickAddChoice);
    switch (answer) {
    case 0:
        st.startBalance = st.runningBalance[QuickAddLines];
        clearMessageRow(s);
        clearQuickAddArea(s);
        return Screen::QuickAddCarry;
    case 1:
        clearMessageRow(s);
        clearQuickAddArea(s);
        return Screen::QuickAddRestart;
    case 2:
        clearMessageRow(s);
        clearCheckbookPrompts(s);
        return Screen::StatementScreen;
    case 3:
        // Zeroes the quick add before leaving, so the next visit starts from 0.
        resetQuickAdd(s, st);
        return Screen::MainMenu;
    case 4:
        // Clears the whole screen, not only the checkbook's halves.
        s.console.clearScreen();
        return Screen::ResetTotalsAndMainMenu;
    case 5:
        // Clears the "/" mark, so a later quick add ends with the closing menu rather than WHICH
        // ONE.
        st.firstDepositText.clear();
        clearCheckbookPrompts(s);
        return Screen::DepositEntry;
    }
    answerOutsideMenu(answer);
}

}  // namespace calc
