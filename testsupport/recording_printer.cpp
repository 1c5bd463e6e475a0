/*
 * Each call first checks the faults set on this printer. It passes on to the port behind only when
 * none applies, and tallies whatever code comes back. send keeps a byte only once both have
 * accepted it.
 */
#include "testsupport/recording_printer.hpp"

#include "console/error.hpp"

namespace calc {

int RecordingPrinter::beginPrintout() {
    if (beforeBegin) beforeBegin();
    int code = failBegin;
    if (code == 0 && passTo_ != nullptr) code = passTo_->beginPrintout();
    if (code == 0) ++begun;
    ++beginCodes[code];
    if (afterBegin) afterBegin();
    return code;
}

int RecordingPrinter::send(std::uint8_t byte) {
    // failAfter counts down only on accepted bytes, so with failAfter 3 the fourth byte is the
    // first one refused.
    if (failWith != 0 && failAfter <= 0) return failWith;
    if (passTo_ != nullptr)
        if (const int code = passTo_->send(byte); code != 0) return code;
    --failAfter;
    bytes.push_back(static_cast<char>(byte));
    return 0;
}

int RecordingPrinter::endPrintout() {
    int code = failEnd;
    if (code == 0 && passTo_ != nullptr) code = passTo_->endPrintout();
    if (code == 0) ++printouts;
    ++endCodes[code];
    return code;
}

void RecordingPrinter::unplug() {
    failBegin = failWith = err::DeviceTimeout;
    failAfter = 0;
}

}  // namespace calc
