#pragma once
#include "console/screen_id.hpp"
#include "console/session.hpp"

namespace calc {

// Three pages of help, each ended by any key; then resetScreenAndMainMenu.
Screen showInstructions(Session& s);

}  // namespace calc
