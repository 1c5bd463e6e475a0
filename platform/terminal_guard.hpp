#pragma once
// Guards the terminal while a program runs on it: records what puts it back (in the undo list
// that ending_signals.hpp owns, which an ending signal reaches) and catches the crashes, the
// window changes and the continuations after a stop.
#include <optional>
#include <signal.h>
#include <termios.h>
#include <type_traits>

#include "platform/ending_signals.hpp"

namespace calc {

// Records the terminal on fd and its modes as the one to put back, holds the ending signals and
// catches the crash signals and the window change that are still at their default action; a
// file-size limit no longer ends the program. Call before the terminal library starts, so that
// it leaves those signals to us.
void armTerminalGuard(int fd);
// Reads the description of the terminal on fd alone, without starting the terminal library;
// false when there is none to be had. dropTerminalDescription forgets it again.
bool loadTerminalDescription(int fd);
void dropTerminalDescription();
// Records the terminal's own strings that undo the library's changes; call once the terminal
// description has been read.
void recordTerminalReset();
// Gives the signals back to their earlier actions; nothing is put back any more.
void disarmTerminalGuard();

// The modes the terminal had before this program changed anything (or, for a program started
// by one that handed its screen over, before that one did), once the guard has been armed.
std::optional<termios> terminalModesFound();
// For a program handed the screen: the modes to put back at the end are these, not what the
// terminal shows when taken over (the program before may have failed to put its own back).
// The next arming sets the terminal to them before the library records them as the shell's.
void useTerminalModesFound(const termios& modes);

// Runs call(context) while armed, as a step of the terminal library's start. The library
// follows null pointers when an allocation fails half way through its start: a crash there
// (SIGSEGV, SIGBUS) comes back here instead of ending the program, and the signal is returned,
// the terminal not yet put back. 0 when the step ran to its end.
int runCatchingCrash(void (*call)(void* context), void* context);
template <typename Step>
int runCatchingCrash(Step&& step) {
    using Call = std::remove_reference_t<Step>;
    return runCatchingCrash([](void* s) { (*static_cast<Call*>(s))(); }, const_cast<void*>(static_cast<const void*>(&step)));
}
// Ends the program by a crash caught so, the terminal put back.
[[noreturn]] void endByCrash(int sig);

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
