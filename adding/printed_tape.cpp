#include "adding/printed_tape.hpp"

#include <string>

#include "console/amount.hpp"
#include "desk/clock.hpp"

namespace calc {

namespace {

constexpr int AmountLines = 12;
constexpr int AmountsPerLine = 5;
constexpr std::string_view TotalPicture = "$###,###,###.##";

// Label, amounts five to a line, total and date; one printout.
void printTapeLines(Session& s, const AddingState& state, const std::string& tapeLabel) {
    PrinterChannel& printer = s.printer;
    printer.printerWrite(tapeLabel);
    printer.printerLineEnd();
    printer.printerLineEnd();
    for (int line = 1; line <= AmountLines; ++line) {
        const int first = AmountsPerLine * (line - 1) + 1;
        // Amount line 1 is always printed; a line that starts with a 0 entry ends the amounts.
        if (line > 1 && state.tapeEntry[first] == 0) break;
        for (int k = first; k < first + AmountsPerLine; ++k)
            printer.printerWrite(formatPicture(state.tapeEntry[k], TapeAmountPicture));
        printer.printerLineEnd();
    }
    printer.printerLineEnd();
    printer.printerWrite("TOTAL: ");
    printer.printerWrite(formatPicture(state.tapeTotal, TotalPicture));
    printer.printerTab(50);
    printer.printerWrite("DATE: ");
    printer.printerWrite(dateText(s.clock.today()));
    printer.printerLineEnd();
    printer.printerLineEnd();
    printer.endPrintout();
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
