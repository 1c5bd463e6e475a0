/*
 * Totals the tape and runs the sub menu that follows it. totalTape sums the entries into
 * tapeTotal, shows the total on row 1, records it on the roll and hands over to tapeSubMenu. The
 * sub menu's answer picks what happens next: carry the total into a new tape, clear for a fresh
 * tape, open the multiply or divide box, leave for the main menu, or print.
 */
#include "adding/tape_menu.hpp"

#include <string>

#include "adding/muldiv.hpp"
#include "adding/tape.hpp"
#include "console/amount.hpp"
#include "console/number.hpp"
#include "desk/menu.hpp"

namespace calc {

namespace {

// Enter alone: the total becomes line 1 of a new tape.
Screen continueWithTotal(Session& s, AddingState& state) {
    s.roll->left();
    clearMessageRow(s);
    clearHintRow(s);
    state.carriedBalance = state.tapeTotal;
    clearTapeArea(s);
    s.writeAt(2, 6, formatPicture(state.carriedBalance, state.tapePicture));
    clearTapeEntries(state);
    s.writeAt(2, 2, "1.");
    return Screen::CompleteFirstEntry;
}

// A new tape without a balance, and a blank calculator panel.
Screen clearAndAdd(Session& s, AddingState& state) {
    state.carriedBalance = 0;
    clearMulDivPanel(s, state.mulDiv);
    clearTapeEntries(state);
    clearMessageRow(s);
    clearHintRow(s);
    clearTapeArea(s);
    s.writeAt(23, 3, "DECIMAL POINT IS AUTOMATIC.   USE - NUMBER TO SUBTRACT.   ENTER  /  FOR MENU");
    return Screen::OfferBalance;
}

Screen openMultiply(Session& s, AddingState& state) {
    MulDivValues& v = state.mulDiv;
    v.multiplicand = v.multiplier = v.product = 0;
    clearMessageRow(s);
    clearHintRow(s);
    clearMultiplyBox(s);
    return Screen::MultiplyScreen;
}

Screen openDivide(Session& s, AddingState& state) {
    MulDivValues& v = state.mulDiv;
    v.dividend = v.divisor = v.quotient = 0;
    clearMessageRow(s);
    clearHintRow(s);
    clearDivideBox(s, state.mulDiv);
    return Screen::DivideScreen;
}

}  // namespace

Screen totalTape(Session& s, AddingState& state) {
    state.tapeTotal = tapeSum(state);
    s.writeHighlighted(1, 26, "    TOTAL:                    ");
    s.writeHighlighted(1, 38, formatPicture(state.tapeTotal, state.tapePicture));
    clearMessageRow(s);
    s.roll->total(state.tapeTotal);
    return Screen::TapeSubMenu;
}

Screen tapeSubMenu(Session& s, AddingState& state) {
    s.writeAt(23, 20, "1.CLR/ADD  2.MULTIPLY  3.DIVIDE  4.MAIN MENU  5.PRINT TAPE");
    s.writeAt(24, 20, "  OR PRESS <ENTER> TO CONTINUE.", LineEnd::No);
    // Keys pressed while the tape was totalled or printed are not answers.
    const std::size_t answer = readMenu(s, {.row = 23, .column = 4, .prompt = "WHAT NUMBER ",
                                            .answers = {"", "1", "2", "3", "4", "5"}, .discardTypeAhead = true});
    // The answer list puts Enter alone at index 0, so each other index equals the number typed.
    switch (answer) {
    case 0: return continueWithTotal(s, state);
    case 1: return clearAndAdd(s, state);
    case 2: return openMultiply(s, state);
    case 3: return openDivide(s, state);
    case 4:
        s.roll->left();
        s.console.clearScreen();
        // The totals are zeroed, so nothing is offered when a tape is next opened.
        resetTotals(state);
        return Screen::MainMenu;
    case 5: return Screen::PrintTape;
    }
    answerOutsideMenu(answer);
}

}  // namespace calc
