// The right half of the checkbook screen: the statement balance, up to 20 outstanding checks
// and 8 deposits, and what the checkbook balance should be.
#include <string>
#include <string_view>

#include "checkbook/checkbook.hpp"
#include "console/amount.hpp"
#include "desk/frames.hpp"
#include "desk/menu.hpp"

namespace calc {

namespace {

constexpr std::string_view BalancePicture = "###,###,###.##";
constexpr std::string_view LinePicture = "##,###,###.##";
// Check 15 is one column short of the others.
constexpr std::string_view Check15Picture = "#,###,###.##";
constexpr std::string_view QuickAddHint = " ENTER  /  TO USE QUICK ADD ";
constexpr std::string_view ResultLabel = "CHECKBOOK BALANCE SHOULD BE: ";
constexpr std::string_view StatementClosingLine = "1. CLEAR/START OVER  2. CHECKBOOK BALANCE  3.MAIN MENU";

static_assert(QuickAddHint.size() == 28 && ResultLabel.size() == 29 && StatementClosingLine.size() == 54);

struct Place {
    int row;
    int column;
};

// Checks 1-10 down column 47 from row 6, checks 11-20 down column 61.
Place checkPlace(int k) { return k <= 10 ? Place{5 + k, 47} : Place{k - 5, 61}; }

// Deposits 1-4 down column 47 from row 17, deposits 5-8 down column 61.
Place depositPlace(int k) { return k <= 4 ? Place{16 + k, 47} : Place{12 + k, 61}; }

// "1. " to "9. ", then "10." to "20.".
std::string linePrompt(int k) { return k < 10 ? std::to_string(k) + ". " : std::to_string(k) + "."; }

// Reads one check or deposit line and writes its amount over the prompt and the typed text.
// Returns the text as typed.
std::string readLineAmount(Session& s, Place at, int k, std::string_view picture, double& amount) {
    std::string typed = s.readAt(at.row, at.column, linePrompt(k));
    amount = typedAmount(typed);
    s.writeAt(at.row, at.column, formatPicture(amount, picture));
    return typed;
}

void showResult(Session& s, CheckbookState& st) {
    Extended checks = 0;
    for (int k = 1; k <= StatementChecks; ++k) checks += st.outstandingCheck[k];
    st.checksTotal = store(checks);
    Extended credits = 0;
    for (int k = 1; k <= StatementDeposits; ++k) credits += st.deposit[k];
    st.creditsTotal = store(credits + st.statementBalance);
    st.reconciledBalance = store(Extended{st.creditsTotal} - Extended{st.checksTotal});
    s.writeAt(21, 34, ResultLabel, LineEnd::No);
    s.console.writeText(formatPicture(st.reconciledBalance, BalancePicture));
}

}  // namespace

void clearStatementArea(Session& s) {
    for (int r = 4; r <= 9; ++r) s.writeAt(r, 46, std::string(32, ' '));
    for (int r = 10; r <= 20; ++r) s.writeAt(r, 47, std::string(31, ' '));
}

void resetStatement(CheckbookState& st) {
    st.statementBalance = 0;
    st.outstandingCheck.fill(0);
    st.deposit.fill(0);
    st.checksTotal = 0;
    st.creditsTotal = 0;
    st.reconciledBalance = 0;
}

Screen statementScreen(Session& s, CheckbookState& st) {
    s.writeAt(23, 5, "DECIMAL POINT IS AUTOMATIC!");
    s.console.discardTypeAhead();
    st.statementBalance = typedAmount(s.readAt(4, 46, "STATEMENT BAL: "));
    s.writeAt(4, 61, formatPicture(st.statementBalance, BalancePicture));

    s.writeAt(5, 48, "ENTER OUTSTANDING CHECKS");
    s.writeAt(21, 53, "CAPACITY 20 CHECKS");
    // An empty line ends the checks; after check 20 there is no further line.
    for (int k = 1; k <= StatementChecks; ++k) {
        const auto picture = k == 15 ? Check15Picture : LinePicture;
        if (readLineAmount(s, checkPlace(k), k, picture, st.outstandingCheck[k]).empty()) break;
    }

    s.writeAt(16, 47, "ENTER DEPOSITS SINCE STATEMENT");
    s.writeAt(21, 53, "CAPACITY 8 DEPOSITS");
    s.writeHighlighted(21, 10, QuickAddHint);
    return Screen::DepositEntry;
}

// "/" at deposit line 1 leaves for the quick add, which comes back here with "/".
Screen depositEntry(Session& s, CheckbookState& st) {
    s.writeAt(17, 47, std::string(23, ' '));
    st.firstDepositText = readLineAmount(s, depositPlace(1), 1, LinePicture, st.deposit[1]);
    if (st.firstDepositText == "/") {
        clearQuickAddArea(s);
        return Screen::QuickAddAskBalance;
    }
    s.writeAt(21, 5, std::string(43, ' '));
    if (!st.firstDepositText.empty()) {
        for (int k = 2; k <= StatementDeposits; ++k)
            if (readLineAmount(s, depositPlace(k), k, LinePicture, st.deposit[k]).empty()) break;
    }
    showResult(s, st);
    s.writeAt(23, 22, StatementClosingLine);
    return Screen::StatementClosingMenu;
}

// The answer is compared as typed; every way out resets the statement.
Screen statementClosingMenu(Session& s, CheckbookState& st) {
    const std::size_t answer = readMenu(s, {.row = 23, .column = 5, .prompt = "WHAT NUMBER ", .answers = {"1", "2", "3"},
                                            .commas = Commas::AsTyped, .blanksBefore = 16},
                                        &st.statementChoice);
    switch (answer) {
    case 0:
        clearStatementArea(s);
        resetStatement(st);
        clearCheckbookPrompts(s);
        return Screen::StatementScreen;
    case 1:
        clearCheckbookPrompts(s);
        resetStatement(st);
        clearStatementArea(s);
        clearQuickAddArea(s);
        return Screen::QuickAddStart;
    case 2:
        resetStatement(st);
        return Screen::MainMenu;
    }
    answerOutsideMenu(answer);
}

}  // namespace calc
