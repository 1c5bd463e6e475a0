#pragma once
// The real terminal behind the console model: writes the 80x25 cells through the strings of the
// terminal's description (see ScreenWriter) and turns the bytes of typed keys into the
// console's key codes (see KeyDecoder). The only place that knows a terminal exists.
//
// Constructing a Terminal touches nothing: the terminal is taken over (alternate screen, key
// modes, signal handlers) at the first show() or readKey(), and that first show() paints the
// whole screen at once. Until then the terminal keeps what it shows, so a program handed the
// console by another one (see handOver) shows that program's last screen until its own first
// frame replaces it; give the handed-over cells to Console(device, start) and to continueFrom
// and that frame sends only what differs. Each frame reaches the terminal in a single write,
// with the ending signals held back while it is drawn.
//
// The terminal is put back (modes, cursor, colours, normal screen) by restore(), the
// destructor, exit(), and on SIGINT, SIGTERM, SIGHUP and SIGQUIT (which then end the process
// by the same signal, so a shell sees status 128 + signal) and on crashes (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT: put back, then the signal is raised again). Ctrl-Z suspends with the
// terminal put back, and the screen is painted anew on resuming. A terminal without an
// alternate screen is left cleared at the end. A window smaller than 80x25
// shows a request to enlarge it until it is large enough; keys typed meanwhile wait, in order
// (up to HeldKeys::Capacity), and take effect once it is. After a stop from outside (SIGSTOP,
// then SIGCONT) the modes are taken back and the screen is painted anew.
//
// All of that holds from the first change made to the terminal: the put-back is armed and the
// terminal's description read before anything is changed, and nothing takes memory after that,
// so memory running out at the start (TerminalUnavailable) leaves the terminal as it was found.
// The window's size is always the terminal's own, never LINES or COLUMNS from the environment.
#include <array>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "console/device.hpp"
#include "console/screen.hpp"
#include "platform/system_calls.hpp"

namespace calc {

// Why the program cannot run on the terminal it was given. The text lives in the object itself,
// so that it can be made when memory has run out.
// How long a terminal may take no output at all before it counts as gone.
constexpr int TerminalPatienceMs = 30'000;

class TerminalUnavailable : public std::exception {
public:
    explicit TerminalUnavailable(const char* first, const char* second = "", const char* third = "") {
        std::snprintf(text_.data(), text_.size(), "%s%s%s", first, second, third);
    }
    const char* what() const noexcept override { return text_.data(); }

private:
    std::array<char, 256> text_{};
};

// Memory can run out so far that not even the exception saying so can be made, and the runtime
// then ends the program with a word of its own. Call first thing in main: such an end then puts
// the terminal back and says "<program>: not enough memory", status 1.
void endPlainlyWithoutMemory(const char* program);

// Memory can run out before main begins, while the program's constant texts are made: a
// program defines one of these with the earliest initialisation priority, so that such an end
// is plain too.
struct PlainEndWithoutMemory {
    explicit PlainEndWithoutMemory(const char* program) { endPlainlyWithoutMemory(program); }
};

class Terminal : public ConsoleDevice {
public:
    Terminal();
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Takes the terminal over now instead of at the first show() or readKey(), so that a
    // program can tell before it changes anything whether it can run. Throws
    // TerminalUnavailable when neither standard input and output nor /dev/tty is a terminal,
    // when the terminal type is unknown or cannot place the cursor, or when memory runs out;
    // the terminal is left as it was found then (a screen handed over is left too).
    void takeOver();

    void show(const ScreenBuffer& screen) override;
    // Waiting blocks in the terminal read; a lost terminal (end of input) ends the process as
    // a hang-up would.
    std::optional<Key> readKey(bool wait) override;
    void discardTypeAhead() override;
    void bell() override;

    // Leaves the terminal as it was found; safe to call more than once. A later show() or
    // readKey() takes the terminal over again.
    void restore();

    // For a program about to exec another that continues on the same screen: gives the
    // terminal's modes back (echo, line input, keypad) and flushes the output, but stays on the
    // alternate screen and clears nothing, so the next program starts on the last frame shown.
    // Call show() first if the cells changed since the last key read. If the exec fails,
    // restore() (or the destructor) still leaves the alternate screen; show() or readKey()
    // takes the terminal over again.
    void handOver();

    // For a program started by one that handed its screen over: the terminal already shows
    // these cells on the alternate screen. Taking the terminal over then neither enters the
    // alternate screen again (which would clear it) nor clears, and the first show() sends
    // only the cells that differ. Call before the first show() or readKey().
    void continueFrom(const ScreenBuffer& shown) { continued_ = shown; }

    // The terminal taken over: its files, description, writer, key decoder and frame (defined
    // in terminal.cpp).
    struct Running;

private:
    void start();
    void resumeAfterHandOver();
    void takeBackAfterStop();
    void abandon();
    void close();
    Delivery send();
    void present();
    void fitToWindow();
    bool awaitInput(int timeoutMs);
    [[noreturn]] void terminalLost();

    std::unique_ptr<Running> running_;
    ScreenBuffer latest_{};
    std::optional<ScreenBuffer> continued_;
};

}  // namespace calc
