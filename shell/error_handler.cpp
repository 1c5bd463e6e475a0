/*
 * Shows the printer message on row 23 for any raised error, then, after a key, sends the four
 * printer codes to the tape's sub menu and every other code to the main menu.
 */
#include "shell/error_handler.hpp"

#include "console/error.hpp"
#include "desk/frames.hpp"

namespace calc {

bool isPrinterError(int code) {
    return code == err::OutOfPaper || code == err::DeviceFault || code == err::DeviceTimeout ||
           code == err::DeviceIoError;
}

Screen printerErrorHandler(Session& s, int code) {
    clearMessageRow(s);
    s.writeAt(23, 15, "PRINTER NOT READY!     PRESS ANY KEY WHEN READY");
    s.console.waitKey();
    clearMessageRow(s);
    return isPrinterError(code) ? Screen::TapeSubMenu : Screen::MainMenu;
}

}  // namespace calc
