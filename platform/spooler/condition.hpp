#pragma once
// The printer conditions a spooler destination reports, as printer error codes.
#include <string_view>

namespace calc {

inline constexpr int PrinterStopped = 5;  // the stopped value of printer-state

// 27 when a reason says the paper is out, else 57 when a reason ends in "-error", else 24
// when the destination takes no jobs or is stopped, else 0. reasons is the comma-separated
// printer-state-reasons list.
int destinationCondition(bool acceptingJobs, int printerState, std::string_view reasons);

}  // namespace calc
