#pragma once
#include "desk/screen_id.hpp"
#include "desk/session.hpp"

namespace calc {

// The one handler of calcmain: shows the printer message, waits for a key, and goes on at
// the tape's sub menu for a printer error or at the main menu for any other.
Screen printerErrorHandler(Session& s, int code);

bool isPrinterError(int code);

}  // namespace calc
