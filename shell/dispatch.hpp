#pragma once
// The dispatch loop of calcmain: every screen is a state; a raised error abandons the
// screen in progress and is caught in one place, printerErrorHandler.
#include <functional>
#include <optional>
#include <string_view>

#include "console/error.hpp"
#include "shell/desk.hpp"

namespace calc {

// Runs one screen and returns the next.
Screen runScreen(Screen screen, Desk& desk);

// The name of a screen as the source spells it ("TapeSubMenu").
std::string_view screenName(Screen screen);

// What the loop runs each screen with after start-up: runScreen, or a watch around it.
using ScreenRunner = std::function<Screen(Screen, Desk&)>;

// Runs calcmain from start-up until QUIT. Returns the error that ended the program when an
// error arose while the handler itself was running (errorReport has been shown then).
std::optional<RaisedError> runCalcmain(Desk& desk, const ScreenRunner& run = runScreen);

// The same loop entered at a given screen (used by the tests).
std::optional<RaisedError> runFrom(Desk& desk, Screen first, const ScreenRunner& run = runScreen);

}  // namespace calc
