/*
 * Counts printer columns over a PrinterPort, starting a printout at its first byte and raising the
 * port's error codes.
 */
#include "desk/printer.hpp"

#include "console/error.hpp"

namespace calc {

namespace {
constexpr int LineWidth = 80;
}

// An error abandons the printout; the next byte starts a new one.
void PrinterChannel::fail(int code) {
    // Cleared before raising, since raising does not return here, so the next sendByte asks the
    // port to begin again.
    inPrintout_ = false;
    raiseError(code);
}

void PrinterChannel::sendByte(std::uint8_t byte) {
    if (!inPrintout_) {
        if (const int code = port_.beginPrintout(); code != 0) fail(code);
        inPrintout_ = true;
    }
    if (const int code = port_.send(byte); code != 0) fail(code);
}

// A byte the printer refuses is not counted.
void PrinterChannel::sendCounted(std::uint8_t byte) {
    sendByte(byte);
    // Counted only after sendByte returns. Reaching 80 ends the line at once, so column_ stays
    // below 80 between calls.
    if (++column_ == LineWidth) printerLineEnd();
}

void PrinterChannel::printerWrite(std::string_view text) {
    if (column_ + static_cast<long>(text.size()) > LineWidth) printerLineEnd();
    for (char c : text) sendCounted(static_cast<std::uint8_t>(c));
}

void PrinterChannel::printerLineEnd() {
    sendByte(13);
    sendByte(10);
    column_ = 0;
}

void PrinterChannel::printerTab(int column) {
    // Column 50 becomes 49, 81 becomes 0, and 0 becomes 79; adding 80 before the second modulo
    // keeps negative input in range.
    const int target = ((column - 1) % LineWidth + LineWidth) % LineWidth;
    if (column_ > target) printerLineEnd();
    while (column_ < target) sendCounted(' ');
}

void PrinterChannel::endPrintout() {
    if (!inPrintout_) return;
    inPrintout_ = false;
    if (const int code = port_.endPrintout(); code != 0) raiseError(code);
}

}  // namespace calc
