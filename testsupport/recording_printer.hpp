#pragma once
// The printer port for tests: keeps every byte, counts the codes its calls give back, and
// fails where it is told to; or stands in front of another port and tallies what that gives.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "desk/printer.hpp"

namespace calc {

class RecordingPrinter : public PrinterPort {
public:
    // From now on every call goes on to port (its codes are this printer's), unless a fault
    // set here comes first.
    void standInFrontOf(PrinterPort& port) { passTo_ = &port; }

    int beginPrintout() override;
    int send(std::uint8_t byte) override;
    int endPrintout() override;

    // A printer that is not there: every printout times out, before its first byte and at
    // every byte.
    void unplug();

    std::string bytes;        // everything taken, printouts one after the other
    int begun = 0;            // printouts started
    int printouts = 0;        // completed printouts
    int failWith = 0;         // 0, or the error code every byte is refused with
    int failAfter = 0;        // bytes taken before failWith applies
    int failBegin = 0;        // 0, or the condition reported before a printout's first byte
    int failEnd = 0;          // 0, or the error code the end of a printout reports
    std::map<int, int> beginCodes;  // how often each code came back from beginPrintout
    std::map<int, int> endCodes;    // and from endPrintout
    // Called around each beginPrintout (a test's hand on the printer before and after).
    std::function<void()> beforeBegin;
    std::function<void()> afterBegin;

private:
    PrinterPort* passTo_ = nullptr;
};

}  // namespace calc
