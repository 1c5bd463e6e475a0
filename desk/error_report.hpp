#pragma once
// errorReport: what a program shows when an error has no handler, before it ends.
#include <string>

#include "console/console.hpp"
#include "console/error.hpp"

namespace calc {

// "Error 53  at pgm-ctr: 120 ": the code and the location, each as plain number text.
std::string errorReportText(const RaisedError& error);

// Colours 7, a line end, then the report text on the console.
void errorReport(Console& console, const RaisedError& error);

}  // namespace calc
