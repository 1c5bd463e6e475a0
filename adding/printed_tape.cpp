/*
 * Asks for a label, prints the tape on the session's printer and returns to the tape sub menu.
 * printTapeLines formats all 60 entries and the total with their pictures and notes the last entry
 * that is not 0. It passes these, with the label and today's date, to printTapeLayout and then
 * ends the printout.
 */
#include "adding/printed_tape.hpp"

#include <string>
#include <vector>

#include "console/amount.hpp"
#include "desk/clock.hpp"
#include "desk/tape_printout.hpp"

namespace calc {

namespace {

// One printout of the tape: its label, its amounts, its total and today's date.
void printTapeLines(Session& s, const AddingState& state, const std::string& tapeLabel) {
    std::vector<std::string> amounts;
    std::size_t lastNotZero = 0;
    for (int k = 1; k <= TapeLines; ++k) {
        amounts.push_back(formatPicture(state.tapeEntry[k], TapeAmountPicture));
        // Zeros inside the tape do not move this, and on an all-zero tape it stays 0.
        if (state.tapeEntry[k] != 0) lastNotZero = static_cast<std::size_t>(k);
    }
    const std::string total = formatPicture(state.tapeTotal, TapeTotalPicture);
    const std::string date = dateText(s.clock.today());
    printTapeLayout(s.printer, TapePrintout{tapeLabel, &amounts, lastNotZero, total, date});
    s.printer.endPrintout();
}

}  // namespace

Screen printTape(Session& s, AddingState& state) {
    clearMessageRow(s);
    s.writeAt(24, 5, std::string(63, ' '), LineEnd::No);
    const std::string tapeLabel = s.readAt(23, 5, "LABEL FOR TAPE: ");
    printTapeLines(s, state, tapeLabel);
    s.roll->printed(tapeLabel);
    clearMessageRow(s);
    return Screen::TapeSubMenu;
}

}  // namespace calc
