#pragma once
#include "desk/screen_id.hpp"
#include "desk/session.hpp"

namespace calc {

// Three pages of help, each ended by any key; then resetScreenAndMainMenu.
Screen showInstructions(Session& s);

}  // namespace calc
