#pragma once
// The checkbook's screens on their own, below the shell.
#include "checkbook/checkbook.hpp"
#include "desk/frames.hpp"
#include "testsupport/family_fixture.hpp"

namespace calc {

// The checkbook's screens with their state, run until a screen of another family comes back.
using CheckbookDesk = FamilyDesk<CheckbookState, runCheckbook, CheckbookScreens>;

// What the main menu's CHECKBOOK does: a clear screen in the tape's frame, then the checkbook.
inline bool runCheckbookFromMenu(CheckbookDesk& t) {
    t.session.console.clearScreen();
    drawTapeFrame(t.session);
    return t.runFrom(Screen::CheckbookScreen);
}

}  // namespace calc
