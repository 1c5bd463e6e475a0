#include "profit/evaluate.hpp"

#include <numeric>
#include <span>
#include <string>

#include "console/number.hpp"
#include "desk/menu.hpp"
#include "profit/text_page.hpp"

namespace calc {

namespace {

constexpr std::string_view EntryPicture = "###,###.##";
constexpr std::string_view SharePicture = "###,####.#";
constexpr int FirstColumn = 8;
constexpr int SecondColumn = 31;
constexpr int ResultColumn = 64;
// The nearest double to 0.01, widened.
constexpr Extended OnePerCent = static_cast<Extended>(0.01);

// Entries and totals are held in cents and shown in currency units.
void showCents(Session& s, int row, int column, Amount cents) {
    s.writeAt(row, column, formatPicture(store(static_cast<Extended>(cents) / 100), EntryPicture));
}

// Reads the entry of place k (1-10) of a column as typed, without the hundredths division.
Amount readEntry(Session& s, int k, int column) {
    return numericValue(stripCommas(s.readAt(10 + k, column)));
}

Amount columnTotal(std::span<const Amount> entries) {
    return store(std::accumulate(entries.begin(), entries.end(), Extended{0}));
}

enum class SecondColumnEnd { Results, Skip };

void readFirstColumn(Session& s, EvaluationState& state) {
    for (int k = 1; k <= 10; ++k) {
        Amount& entry = state.firstColumnEntry[static_cast<std::size_t>(k - 1)];
        entry = readEntry(s, k, FirstColumn);
        if (k < 10 && entry == 0) return;
        showCents(s, 10 + k, FirstColumn, entry);
    }
}

// An empty first place skips the results; an empty later place only ends the column.
SecondColumnEnd readSecondColumn(Session& s, EvaluationState& state) {
    for (int k = 1; k <= 10; ++k) {
        Amount& entry = state.secondColumnEntry[static_cast<std::size_t>(k - 1)];
        entry = readEntry(s, k, SecondColumn);
        if (k == 1 && entry == 0) return SecondColumnEnd::Skip;
        if (k < 10 && entry == 0) return SecondColumnEnd::Results;
        showCents(s, 10 + k, SecondColumn, entry);
    }
    return SecondColumnEnd::Results;
}

void showResults(Session& s, EvaluationState& state) {
    state.secondColumnTotal = columnTotal(state.secondColumnEntry);
    showCents(s, 14, ResultColumn, state.secondColumnTotal);
    state.columnDifference = store(static_cast<Extended>(state.secondColumnTotal) - state.firstColumnTotal);
    showCents(s, 17, ResultColumn, state.columnDifference);
    if (state.columnDifference == 0) return;
    // A second total of 0 here (its entries cancel out) raises 11.
    state.columnRatio = store(divide(state.firstColumnTotal, state.secondColumnTotal));
    state.marginShare = store(1 - static_cast<Extended>(state.columnRatio));
    // A share below one per cent, or a negative one, is not shown.
    if (OnePerCent <= state.marginShare)
        s.writeAt(20, ResultColumn, formatPicture(store(100 * static_cast<Extended>(state.marginShare)), SharePicture));
}

}  // namespace

void resetEvaluation(EvaluationState& state) {
    state.firstColumnTotal = 0;
    state.firstColumnEntry.fill(0);
    state.columnDifference = 0;
    state.columnRatio = 0;
    state.secondColumnTotal = 0;
    state.secondColumnEntry.fill(0);
    state.marginShare = 0;
    state.evalAnswer.clear();
}

Screen evaluateProfit(Session& s, EvaluationState& state) {
    // Every evaluation starts from zero, also after one abandoned by a division by zero:
    // places it does not reach must not carry numbers from before into its totals.
    resetEvaluation(state);
    s.console.clearScreen();
    s.console.hideKeyLegend();
    textPage(s, "EVALASC", state.evalTextLines, 2);

    readFirstColumn(s, state);
    state.firstColumnTotal = columnTotal(state.firstColumnEntry);
    showCents(s, 11, ResultColumn, state.firstColumnTotal);
    if (readSecondColumn(s, state) == SecondColumnEnd::Results) showResults(s, state);

    s.writeAt(23, 25, "1. START OVER   2. PROFIT MENU   3. MAIN MENU");
    const std::size_t answer = readMenu(
        s, {.row = 23, .column = 2, .prompt = "WHAT NUMBER   ", .answers = {"1", "2", "3"}}, &state.evalAnswer);
    switch (answer) {
    case 0:
        s.console.clearScreen();
        resetEvaluation(state);
        return Screen::EvaluateProfit;
    case 1:
        s.console.clearScreen();
        resetEvaluation(state);
        return Screen::ProfitMenu;
    case 2:
        resetEvaluation(state);
        return Screen::MainMenu;
    }
    answerOutsideMenu(answer);
}

}  // namespace calc
