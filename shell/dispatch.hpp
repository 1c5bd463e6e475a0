#pragma once
// The dispatch loop of calcmain: every screen is a state; a raised error abandons the
// screen in progress and is caught in one place, printerErrorHandler.
#include <optional>
#include <string_view>

#include "console/error.hpp"
#include "shell/desk.hpp"

namespace calc {

// Runs one screen and returns the next.
Screen runScreen(Screen screen, Desk& desk);

// The name of a screen as the source spells it ("TapeSubMenu").
std::string_view screenName(Screen screen);

// Runs calcmain from start-up until QUIT. Returns the error that ended the program when an
// error arose while the handler itself was running (errorReport has been shown then).
std::optional<RaisedError> runCalcmain(Desk& desk);

// The same loop entered at a given screen (used by the tests).
std::optional<RaisedError> runFrom(Desk& desk, Screen first);

}  // namespace calc
