#pragma once
// The first parallel port on Linux: the user's default print destination, reached through
// the spooler module (libcalc_spooler.so), which is loaded on the first printout.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "desk/printer.hpp"
#include "platform/spooler/spooler_api.h"

namespace calc {

class SpoolerPort : public PrinterPort {
public:
    // Looks for the module in spoolerModulePaths() of the running program.
    SpoolerPort();
    // Looks for the module at these paths, in order.
    explicit SpoolerPort(std::vector<std::string> modulePaths);

    // The destination's condition; 24 when the module or libcups cannot be loaded. The
    // printout's one deadline starts here.
    int beginPrintout() override;
    // Bytes are kept until the printout ends.
    int send(std::uint8_t byte) override;
    // Submits the printout as one job; 24 once the deadline has passed.
    int endPrintout() override;

private:
    bool loadModule();
    int remainingMs() const;

    std::vector<std::string> modulePaths_;
    calc_spooler_check_fn check_ = nullptr;
    calc_spooler_submit_fn submit_ = nullptr;
    std::string printout_;
    std::chrono::steady_clock::time_point deadline_{};
};

// Where the module may be, never the current folder: beside the program, then in
// ../lib/calc and the installed library folder.
std::vector<std::string> spoolerModulePaths();

}  // namespace calc
