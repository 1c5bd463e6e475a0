/*
 * Writes one tape printout to the printer channel in the layout its header sets out.
 */
#include "desk/tape_printout.hpp"

#include "console/amount.hpp"

namespace calc {

void printTapeLayout(PrinterChannel& printer, const TapePrintout& tape) {
    printer.printerWrite(tape.label);
    printer.printerLineEnd();
    printer.printerLineEnd();
    const std::size_t perLine = TapeAmountsPerLine;
    // For example, lastNotZero 7 gives (7 + 4) / 5 = 2 lines, and 0 still gives one line.
    const std::size_t lines = tape.lastNotZero == 0 ? 1 : (tape.lastNotZero + perLine - 1) / perLine;
    const std::string zero = formatPicture(0, TapeAmountPicture);
    const std::size_t given = tape.amounts == nullptr ? 0 : tape.amounts->size();
    for (std::size_t k = 0; k < lines * perLine; ++k) {
        // Entries past those given, or every entry when amounts is null, print as a formatted
        // zero.
        printer.printerWrite(k < given ? std::string_view((*tape.amounts)[k]) : std::string_view(zero));
        if (k % perLine == perLine - 1) printer.printerLineEnd();
    }
    printer.printerLineEnd();
    printer.printerWrite("TOTAL: ");
    printer.printerWrite(tape.total);
    printer.printerTab(50);
    printer.printerWrite("DATE: ");
    printer.printerWrite(tape.date);
    printer.printerLineEnd();
    printer.printerLineEnd();
}

}  // namespace calc
