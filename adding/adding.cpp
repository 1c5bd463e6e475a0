#include "adding/adding.hpp"

namespace calc {

void clearTapeEntries(AddingState& state) {
    state.tapeEntry.fill(0);
    state.tapeTotal = 0;
}

void resetTotals(AddingState& state) {
    state.tapeTotal = 0;
    state.carriedBalance = 0;
}

Screen runAdding(Screen, Session&, AddingState&) { return Screen::MainMenu; }

}  // namespace calc
