#pragma once
// Puts the terminal back as it was found when the process is ended by a signal or crashes.
#include <signal.h>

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

// Puts the terminal back at once as the signal handlers do, for an end that cannot unwind.
void putTerminalBackNow();

// When the terminal library could not start (memory ran out), the terminal may still show
// what a program before this one left: the alternate screen, a hidden cursor. This reads only
// the terminal's description, far less than the library needs, and puts the terminal back as
// the signal handlers do. Call while armed; false when even that was not possible.
bool putTerminalBackWithoutLibrary();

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
