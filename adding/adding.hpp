#pragma once
// The adding machine: the 60-line tape, its total and sub menu, the multiply and divide
// boxes and the printed tape.
#include <array>
#include <string>
#include <string_view>

#include "desk/frames.hpp"
#include "desk/screen_id.hpp"
#include "desk/session.hpp"
#include "desk/tape_printout.hpp"

namespace calc {

// TapeLines, and TapeAmountPicture: the picture of every tape amount, the subtotal, the total
// and the carried balance (desk/tape_printout.hpp).

// The values of the multiply/divide panel; clearMulDivPanel resets them with the panel.
struct MulDivValues {
    double multiplicand = 0, multiplier = 0, product = 0;
    double dividend = 0, divisor = 0, quotient = 0;
    std::string multiplicandText, multiplierText, dividendText, divisorText;
};

struct AddingState {
    std::array<double, TapeLines + 1> tapeEntry{};  // 1-based: tapeEntry[1..60]
    double tapeSubtotal = 0;                        // shown on row 1 while a tape is typed
    double tapeTotal = 0;                           // the last total; 0 while a tape is typed
    double carriedBalance = 0;                      // offered for line 1 of the next tape
    std::string tapePicture;                        // set each time the tape screen is opened
    MulDivValues mulDiv;
};

// Sets the 60 entries and tapeTotal to 0.
void clearTapeEntries(AddingState& state);
// Sets tapeTotal and carriedBalance to 0.
void resetTotals(AddingState& state);

// Runs one screen of the adding machine's block and returns the screen to go on with.
Screen runAdding(Screen screen, Session& session, AddingState& state);
// The name of a screen of the block, as the source spells it.
std::string_view addingScreenName(Screen screen);

}  // namespace calc
