#pragma once
// Puts the terminal back as it was found when the process is ended by a signal or crashes.
#include <optional>
#include <signal.h>
#include <termios.h>

namespace calc {

// Remembers the modes of the terminal on fd and catches the ending and crash signals and the
// window change that are still at their default action. Call before the terminal library
// starts, so that it leaves those signals to us.
void armTerminalGuard(int fd);
// Records the terminal's own strings that undo the library's changes; call once the library has
// read the terminal description.
void recordTerminalReset();
// Gives the signals back to their earlier actions.
void disarmTerminalGuard();

// The modes the terminal had before this program changed anything (or, for a program started
// by one that handed its screen over, before that one did), once the guard has been armed.
std::optional<termios> terminalModesFound();
// For a program handed the screen: the modes to put back at the end are these, not what the
// terminal shows when taken over (the program before may have failed to put its own back).
// The next arming sets the terminal to them before the library records them as the shell's.
void useTerminalModesFound(const termios& modes);
// Sets the modes found back on the terminal, retrying interrupted and would-block calls;
// false when they could not be set.
bool putTerminalModesBack();

// The call that sets a terminal's modes; tests put a failing one in its place.
using SetModesCall = int (*)(int fd, int when, const termios* modes);
void useSetModesCall(SetModesCall call);

// Becomes readable when the window has changed size (a wait can include it in poll).
int windowChangeFd();
// Whether the window changed size since the last call.
bool takeWindowChange();

// Holds back the ending signals, suspension and window changes while a frame is written, so
// that no escape sequence is cut in half.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    sigset_t previous_;
};

}  // namespace calc
