#pragma once
// Guards the terminal while a program runs on it: records what puts it back (in the undo list
// that ending_signals.hpp owns, which an ending signal reaches) and catches the crashes, the
// suspensions, the window changes and the continuations after a stop.
#include <optional>
#include <signal.h>
#include <termios.h>

#include "platform/ending_signals.hpp"

namespace calc {

// Records the terminal on fd and its modes as the one to put back, holds the ending signals and
// catches the crash signals, the suspension (Ctrl-Z) and the window change that are still at
// their default action; a file-size limit no longer ends the program. Call before the terminal
// is changed in any way. A crash puts the terminal back and ends the program by the same
// signal; a suspension puts it back, stops, and on going on counts as a continuation.
void armTerminalGuard(int fd);
// Gives the signals back to their earlier actions; nothing is put back any more.
void disarmTerminalGuard();

// The modes the terminal had before this program changed anything (or, for a program started
// by one that handed its screen over, before that one did), once the guard has been armed.
std::optional<termios> terminalModesFound();
// For a program handed the screen: the modes to put back at the end are these, not what the
// terminal shows when taken over (the program before may have failed to put its own back).
// The next arming sets the terminal to them before anything else is recorded.
void useTerminalModesFound(const termios& modes);

// Notes each time the process goes on after a stop (SIGCONT, also after a SIGSTOP sent from
// outside, which nothing can catch); call after armTerminalGuard. windowChangeFd wakes too.
void watchContinue();
// Whether the process was continued after a stop since the last call.
bool takeContinue();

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
