/*
 * Turns a RaisedError into its report text and writes that text, in colours 7 on 0, from the start
 * of a new line.
 */
#include "desk/error_report.hpp"

#include "console/number.hpp"

namespace calc {

std::string errorReportText(const RaisedError& error) {
    // The two blanks after the code are plainNumberText's trailing blank followed by the literal's
    // leading blank.
    return "Error" + plainNumberText(error.code()) + " at pgm-ctr:" + plainNumberText(error.location());
}

void errorReport(Console& console, const RaisedError& error) {
    console.setColours(7, 0);
    console.lineEnd();
    console.writeText(errorReportText(error), LineEnd::No);
}

}  // namespace calc
