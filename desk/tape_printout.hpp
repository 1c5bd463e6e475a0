#pragma once
// The printed tape's layout, the one place it is written: the adding machine prints it, and
// calcmain --tape N gives it again from the roll.
//
//   LABEL
//   (blank)
//   the amounts, five to a line, from line 1 to the line that holds the last amount that is
//   not 0 (always line 1; a 0 inside the tape ends nothing)
//   (blank)
//   TOTAL: $###,###,###.##  and from column 50 DATE: MM-DD-YYYY
//   (blank)
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "desk/printer.hpp"

namespace calc {

// The tape's 60 entries, five to a line, and the pictures of its amounts and of its total.
inline constexpr int TapeLines = 60;
inline constexpr int TapeAmountsPerLine = 5;
inline constexpr std::string_view TapeAmountPicture = "###,###,###.##";
inline constexpr std::string_view TapeTotalPicture = "$###,###,###.##";

struct TapePrintout {
    std::string_view label;
    // The entries as their picture shows them, entry 1 first; an entry not given shows 0.
    const std::vector<std::string>* amounts = nullptr;
    // The number (1-based) of the last entry that is not 0; 0 when every entry is.
    std::size_t lastNotZero = 0;
    std::string_view total;  // as its picture shows it
    std::string_view date;   // MM-DD-YYYY
};

// Sends one printout's bytes; the caller ends the printout.
void printTapeLayout(PrinterChannel& printer, const TapePrintout& tape);

}  // namespace calc
