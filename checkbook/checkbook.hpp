#pragma once
// The checkbook: the quick add with its running balances and the reconciliation of the
// checkbook with the bank statement.
#include <array>
#include <string>
#include <string_view>

#include "desk/screen_id.hpp"
#include "desk/session.hpp"

namespace calc {

inline constexpr int QuickAddLines = 8;
inline constexpr int StatementChecks = 20;
inline constexpr int StatementDeposits = 8;

// Arrays are 1-based like the tape: element 0 is unused.
struct CheckbookState {
    // The quick add on the left half.
    double startBalance = 0;
    std::array<double, QuickAddLines + 1> quickEntry{};
    std::array<double, QuickAddLines + 1> runningBalance{};
    std::string checkbookChoice;
    std::string quickAddChoice;
    std::string whichOneAnswer;

    // The statement on the right half.
    double statementBalance = 0;
    std::array<double, StatementChecks + 1> outstandingCheck{};
    std::array<double, StatementDeposits + 1> deposit{};
    double checksTotal = 0;
    double creditsTotal = 0;
    double reconciledBalance = 0;
    // The text typed at deposit line 1; "/" while the quick add runs on behalf of the statement.
    std::string firstDepositText;
    std::string statementChoice;
};

// Runs one screen of the checkbook's block and returns the screen to go on with.
Screen runCheckbook(Screen screen, Session& session, CheckbookState& state);
// The name of a screen of the block, as the source spells it.
std::string_view checkbookScreenName(Screen screen);

// Screens of the quick add.
Screen checkbookScreen(Session& s);
Screen checkbookMenu(Session& s, CheckbookState& st);
Screen quickAddStart(Session& s);
Screen quickAddAskBalance(Session& s, CheckbookState& st);
Screen quickAddCarry(Session& s, CheckbookState& st);
Screen quickAddRestart(Session& s, CheckbookState& st);
Screen quickAddClosingMenu(Session& s, CheckbookState& st);

// Screens of the statement.
Screen statementScreen(Session& s, CheckbookState& st);
Screen depositEntry(Session& s, CheckbookState& st);
Screen statementClosingMenu(Session& s, CheckbookState& st);

// Blanks the left half (the quick add) in the colours in force.
void clearQuickAddArea(Session& s);
// Zeroes the balance, the eight entries and the eight balances, then clearQuickAddArea.
void resetQuickAdd(Session& s, CheckbookState& st);
// Blanks rows 20 and 21 across the screen and the prompts on rows 23 and 24.
void clearCheckbookPrompts(Session& s);
// Blanks the right half (the statement).
void clearStatementArea(Session& s);
// Zeroes the statement balance, the checks, the deposits and the three sums.
void resetStatement(CheckbookState& st);

}  // namespace calc
