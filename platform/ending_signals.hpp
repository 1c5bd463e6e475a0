#pragma once
// The one owner of what has to be undone however the process ends: the ending signals, the
// terminal's undo list (its modes as found and the strings that undo the program's
// changes), the temporary file being written and the program's last words. A signal handler
// reaches all of it, so it lives in one place (ending_signals.cpp) and needs no memory.
#include <signal.h>
#include <termios.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace calc {

// The signals that end the process and after which the terminal is put back and the temporary
// file removed.
inline constexpr std::array<int, 4> EndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
sigset_t endingSignalSet();

// While held (by the terminal or by a file being written; holds nest), an ending signal the
// program does not ignore removes the temporary file, and then: at its default action, puts the
// terminal back and ends the process by the same signal; handled by the program itself, goes
// to that handler.
void holdEndingSignals();
void releaseEndingSignals();

// The file being written, removed by an ending signal until keepOnEndingSignal; call with the
// ending signals blocked. False when the path is too long to be recorded.
bool removeOnEndingSignal(std::string_view path);
// The same for a file named relative to a folder held open (its descriptor).
bool removeOnEndingSignal(int folder, std::string_view name);
void keepOnEndingSignal();

// What an ending signal at its default action writes to fd, and makes durable, before the
// process ends: the end of a file the program keeps open (a tape). Replaces the one before;
// fd -1 or empty bytes: nothing. Kept up to EndingBytesLimit bytes. Not for a signal handler.
inline constexpr std::size_t EndingBytesLimit = 128;
bool writeOnEndingSignal(int fd, std::string_view bytes);
// Called by an ending signal's handler once those bytes are written whole and durable (it must
// be safe there: no allocation, no lock but its own files'); nullptr: nothing.
void callOnEndingSignal(void (*call)());

// What the program says on standard error when an ending signal at its default action ends it,
// after the terminal is put back (how many printouts it filed, say): the text replaces the one
// before, and only an ending signal says it, once. Kept up to LastWordsLimit bytes; a text cut
// there still ends with a line end. Empty: nothing is said. Not for a signal handler.
inline constexpr std::size_t LastWordsLimit = 8192;
void sayOnEndingSignal(std::string_view words);

// Past a file-size limit a write fails instead of ending the program: SIGXFSZ is ignored unless
// the program handles it itself.
void ignoreFileSizeSignal();

// Sets or reads a terminal's modes, retrying for about a second while the call is interrupted
// or the terminal busy, and a few times after an input/output error; false when it failed.
// Safe in a signal handler. The modes are set through systemCalls().setModes.
bool setTerminalModes(int fd, const termios& modes);
bool readTerminalModes(int fd, termios& modes);

// The same terminal as fd opened anew without blocking, so that its writes can wait with a
// deadline without making the shell's own description of it non-blocking; -1 when that cannot
// be done (fd is no terminal, say).
int openTerminalWithoutBlocking(int fd);

// The terminal on fd is to be put back to modes (none: as they are) from now on; the strings
// recorded before are dropped.
void recordTerminal(int fd, const std::optional<termios>& modes);
// The terminal's own strings that undo the program's changes; the ones past keepScreen leave
// the alternate screen.
void recordResetStrings(std::string_view reset, std::size_t keepScreen);
// The modes recorded, if any.
std::optional<termios> recordedTerminalModes();
// Nothing is to be put back any more.
void forgetTerminal();

// How the terminal is put back: all of it, all of it for a while (a suspension: the terminal
// stays recorded), or all but the screen (for a program that hands the screen it shows over to
// the next one).
enum class PutBack { All, ForNow, KeepScreen };
// The one way the terminal is put back: the recorded strings are written (given up on when the
// terminal takes nothing for a second) and the modes found set again. Done for the terminal
// recorded last; after PutBack::All it is forgotten, so doing it again does nothing. Safe in a
// signal handler. False when the modes could not be set.
bool putTerminalBack(PutBack how = PutBack::All);

}  // namespace calc
