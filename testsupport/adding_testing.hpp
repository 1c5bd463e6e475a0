#pragma once
// The adding machine's screens on their own, below the shell.
#include "adding/adding.hpp"
#include "testsupport/family_fixture.hpp"

namespace calc {

// The adding machine's screens with their state, run until a screen of another family comes back.
using AddingDesk = FamilyDesk<AddingState, runAdding, AddingScreens>;

// What the main menu's ADDING MACHINE does: the tape's entries cleared, then the tape opened.
inline bool runTape(AddingDesk& t) {
    clearTapeEntries(t.state);
    return t.runFrom(Screen::OpenTape);
}

}  // namespace calc
