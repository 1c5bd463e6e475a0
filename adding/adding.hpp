#pragma once
// The adding machine: the 60-line tape, its total and sub menu, the multiply and divide
// boxes and the printed tape.
#include <array>
#include <string>

#include "console/frames.hpp"
#include "console/screen_id.hpp"
#include "console/session.hpp"

namespace calc {

inline constexpr int TapeLines = 60;

struct AddingState {
    std::array<double, TapeLines + 1> tapeEntry{};  // 1-based: tapeEntry[1..60]
    double tapeTotal = 0;
    double carriedBalance = 0;
    MulDivValues mulDiv;
};

// Sets the 60 entries and tapeTotal to 0.
void clearTapeEntries(AddingState& state);
// Sets tapeTotal and carriedBalance to 0.
void resetTotals(AddingState& state);

// Runs one adding-machine screen and returns the screen to go on with.
Screen runAdding(Screen screen, Session& session, AddingState& state);

}  // namespace calc
