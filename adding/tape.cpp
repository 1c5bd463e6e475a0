#include "adding/tape.hpp"

#include <string>

#include "console/amount.hpp"
#include "console/number.hpp"

namespace calc {

namespace {

constexpr int LinesPerColumn = 20;

// Line k lies in column group (k - 1) div 20, on row 2 + (k - 1) mod 20.
int lineRow(int k) { return 2 + (k - 1) % LinesPerColumn; }
int promptColumn(int k) { return 2 + 20 * ((k - 1) / LinesPerColumn); }
int amountColumn(int k) { return promptColumn(k) + 4; }

// "1.  " to "9.  ", "10. " to "60. ".
std::string linePrompt(int k) {
    std::string prompt = std::to_string(k) + ".";
    prompt.resize(4, ' ');
    return prompt;
}

void showEntry(Session& s, const AddingState& state, int k) {
    s.writeAt(lineRow(k), amountColumn(k), formatPicture(state.tapeEntry[k], state.tapePicture));
}

// Lines 2 to 60: Enter alone repeats the line above, "/" ends the tape.
Screen tapeLines(Session& s, AddingState& state) {
    for (int k = 2; k <= TapeLines; ++k) {
        const std::string typed = stripCommas(s.readAt(lineRow(k), promptColumn(k), linePrompt(k)));
        state.tapeEntry[k] = typedAmount(typed);
        if (typed.empty()) state.tapeEntry[k] = state.tapeEntry[k - 1];
        showEntry(s, state, k);
        showSubtotal(s, state);
        if (k < TapeLines && typed == "/") return Screen::TotalTape;
        s.roll->entry(state.tapeEntry[k]);

        if (k == 20) drawFirstDivider(s);
        if (k == 40) drawSecondDivider(s);
        if (k == 56) s.console.soundBell();  // the tape is close to its end
    }
    return Screen::TotalTape;
}

}  // namespace

Amount tapeSum(const AddingState& state) {
    Extended sum = 0;
    for (int k = 1; k <= TapeLines; ++k) sum += state.tapeEntry[k];
    return store(sum);
}

void showSubtotal(Session& s, AddingState& state) {
    state.tapeSubtotal = tapeSum(state);
    s.writeHighlighted(1, 28, "SUB TOTAL:");
    s.writeHighlighted(1, 38, formatPicture(state.tapeSubtotal, state.tapePicture));
}

Screen openTape(Session& s, AddingState& state) {
    s.console.clearScreen();
    s.setHighlight();
    s.writeAt(1, 2, " ADD/SUBTRACT                                                    ");
    s.writeAt(1, 63, " MULTIPLY/DIVIDE ");
    s.setNormal();
    drawTapeFrame(s);
    clearTapeEntries(state);
    s.writeAt(23, 3, "DECIMAL POINT IS AUTOMATIC.   USE - NUMBER TO SUBTRACT.   ENTER / FOR MENU.");
    state.tapePicture = TapeAmountPicture;
    return Screen::OfferBalance;
}

Screen offerBalance(Session& s, AddingState& state) {
    s.roll->left();  // a new tape begins
    if (state.carriedBalance > 0) {
        s.writeHighlighted(23, 5, " PRESS <ENTER> KEY TO KEEP BALANCE OR ENTER A NEW NUMBER ");
        s.writeAt(23, 62, std::string(14, ' '));
    }
    clearTapeEntries(state);

    const std::string typed = stripCommas(s.readAt(2, 2, linePrompt(1)));
    state.tapeEntry[1] = typedAmount(typed);
    if (typed == "/") {
        // The tape ends empty: a carried balance is not taken.
        s.writeAt(2, 2, std::string(27, ' '));
        return Screen::TotalTape;
    }
    // The tape goes on within this screen, and the desk's current screen stays OfferBalance
    // until it ends; CompleteFirstEntry is entered on its own from the sub menu's continue.
    return completeFirstEntry(s, state);
}

Screen completeFirstEntry(Session& s, AddingState& state) {
    if (state.tapeEntry[1] == 0) state.tapeEntry[1] = state.carriedBalance;
    showEntry(s, state, 1);
    showSubtotal(s, state);
    s.roll->entry(state.tapeEntry[1]);
    clearMessageRow(s);
    s.writeAt(23, 5, "ENTER  /  FOR TOTAL & MENU.");
    return tapeLines(s, state);
}

}  // namespace calc
