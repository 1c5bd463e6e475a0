#include "platform/terminal.hpp"

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <initializer_list>
#include <new>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include "platform/key_map.hpp"
#include "platform/render.hpp"
#include "platform/system_calls.hpp"
#include "platform/terminal_description.hpp"
#include "platform/terminal_guard.hpp"

namespace calc {

namespace {

// What the hooks of the process's end reach: the exit hook and the terminate handler run where
// nothing can be handed to them, so these are global (the ending signals' state is in
// ending_signals.cpp).
struct EndHooks {
    // The terminal in use, put back by exit() when the program ends without restore().
    Terminal* activeTerminal = nullptr;
    // Set while the terminal's description is read: an exit then is for want of memory.
    bool describing = false;
    // For the word said when memory runs out.
    const char* programName = "";
    // The runtime's own terminate handler, for an end that is not for want of memory.
    std::terminate_handler runtimeTerminate = nullptr;
};
EndHooks hooks;

void say(std::initializer_list<const char*> parts) {
    for (const char* part : parts) (void)!systemCalls().write(STDERR_FILENO, part, std::strlen(part));
}

// Armed before the terminal is changed, so that an exit from anywhere leaves the terminal as it
// was found too. Nothing here needs memory.
void restoreAtExit() {
    if (hooks.activeTerminal != nullptr) {
        hooks.activeTerminal->restore();
        return;
    }
    const bool outOfMemory = hooks.describing && errno == ENOMEM;
    putTerminalBack();
    if (outOfMemory) say({hooks.programName, ": not enough memory\n"});
}

void restoreAtExitFromNowOn() {
    static const bool restoresAtExit = std::atexit(restoreAtExit) == 0;
    (void)restoresAtExit;
}

// The window's size is always the terminal's own: what TIOCGWINSZ says, or where that says 0x0
// (as on some serial lines) the terminal description's. LINES and COLUMNS in the environment
// are never used for it, whatever they hold.
struct WindowSize {
    int rows = 0;
    int columns = 0;
};

WindowSize terminalOwnSize(int fd, const TerminalDescription& described) {
    winsize size{};
    if (systemCalls().control(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) return WindowSize{size.ws_row, size.ws_col};
    if (described.lines > 0 && described.columns > 0) return WindowSize{described.lines, described.columns};
    return WindowSize{};
}

// How long the rest of a key string may take after its first bytes (a lone Escape waits so long).
constexpr int EscapeDelayMs = 25;

TerminalUnavailable unknownTerminal() {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') return TerminalUnavailable("cannot use the terminal: TERM is not set to a terminal type");
    return TerminalUnavailable("cannot use the terminal type \"", type, "\"; is TERM set to a known terminal type?");
}

TerminalUnavailable noCursorAddressing() {
    const char* type = std::getenv("TERM");
    return TerminalUnavailable("cannot use the terminal type \"", type != nullptr ? type : "", "\": it cannot place the cursor; is TERM set to the terminal in use?");
}

constexpr const char* OutOfMemoryWord = "not enough memory to set up the terminal";
TerminalUnavailable outOfMemory() { return TerminalUnavailable(OutOfMemoryWord); }

// Memory ran out while the description was read, before the terminal was changed: the word as
// at any other failure to set up, and the end at once, from the crash's signal handler.
[[noreturn]] void endShortOfMemoryWhileDescribing() {
    putTerminalBack();
    say({hooks.programName, ": ", OutOfMemoryWord, "\n"});
    _exit(1);
}

// Whether a failure to set up is for want of memory: then not even 1 MiB of address space is
// free, or the allocator gives no room even for a little.
bool memoryShort() {
    constexpr std::size_t Probe = 1 << 20;
    void* room = mmap(nullptr, Probe, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return errno == ENOMEM || errno == EAGAIN;
    munmap(room, Probe);
    // Called through a volatile pointer, so that the compiler cannot leave the probe out.
    void* (*volatile allocate)(std::size_t) = std::malloc;
    void* little = allocate(4096);
    if (little == nullptr) return true;
    std::free(little);
    return false;
}

int openTerminalDevice() {
    for (;;) {
        const int fd = systemCalls().open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC, 0);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// The strings that undo what the program changes: attributes and colours off, cursor shown,
// keypad back to normal; then the alternate screen left.
void recordTerminalReset(const TerminalDescription& described) {
    std::array<char, 512> text{};
    std::size_t length = 0;
    std::size_t keepScreen = 0;
    for (const Cap cap : {Cap::Sgr0, Cap::Op, Cap::Cnorm, Cap::Rmkx, Cap::Rmcup}) {
        if (cap == Cap::Rmcup) keepScreen = length;
        (void)appendPadded(described, described[cap], text.data(), text.size(), length);
    }
    recordResetStrings(std::string_view(text.data(), length), keepScreen);
}

// The modes the program reads and draws in: keys one at a time, unechoed, carriage return as
// typed, no flow control (Ctrl-S and Ctrl-Q are keys like any other); Ctrl-C, Ctrl-\ and Ctrl-Z
// still signal.
termios drawingModes(termios modes) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF);
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// A part of the start made, or for want of memory the start given up.
template <typename Part, typename GiveUp>
std::unique_ptr<Part> madeOrGiveUp(GiveUp& giveUp) {
    try {
        // Default-initialised, not zeroed: the frame's buffer is touched only as far as it is used.
        return std::make_unique_for_overwrite<Part>();
    } catch (const std::bad_alloc&) {
        giveUp();
        throw outOfMemory();
    }
}

[[noreturn]] void endWithoutMemory() {
    putTerminalBack();
    say({hooks.programName, ": not enough memory\n"});
    std::_Exit(1);
}

// The runtime ends here without an exception in flight when it could not make one, or with one
// that nothing caught: when memory ran out, the program ends as main ends it then.
[[noreturn]] void onTerminate() {
    const std::exception_ptr inFlight = std::current_exception();
    if (!inFlight) endWithoutMemory();
    try {
        std::rethrow_exception(inFlight);
    } catch (const std::bad_alloc&) {
        endWithoutMemory();
    } catch (...) {
    }
    if (hooks.runtimeTerminate != nullptr) hooks.runtimeTerminate();
    std::abort();
}

}  // namespace

void endPlainlyWithoutMemory(const char* program) {
    hooks.programName = program;
    hooks.runtimeTerminate = std::set_terminate(onTerminate);
}

// Everything the running terminal needs, made once at the start: nothing later takes memory.
struct Terminal::Running {
    int tty = -1;  // /dev/tty, opened when standard input or output is not the terminal
    int fd = -1;  // output, and the modes
    int inputFd = -1;
    int sendFd = -1;  // the terminal opened anew without blocking, for writes with a deadline
    termios drawing{};  // the modes the program draws in
    TerminalDescription description;
    ScreenWriter writer;
    KeyDecoder keys;
    HeldKeys held;  // typed while the window is too small
    FrameBytes frame;
    bool tooSmall = false;
    bool handedOver = false;
    bool lost = false;  // the terminal takes no more output
};

Terminal::Terminal() = default;

// Unwinding (memory ran out, say), the program is ending: the terminal is put back without
// drawing anything more.
Terminal::~Terminal() {
    if (std::uncaught_exceptions() > 0) abandon();
    else restore();
}

void Terminal::abandon() {
    if (!running_) return;
    putTerminalBack();
    disarmTerminalGuard();
    close();
}

void Terminal::close() {
    for (const int fd : {running_->sendFd, running_->tty}) {
        if (fd >= 0) systemCalls().close(fd);
    }
    running_.reset();
    if (hooks.activeTerminal == this) hooks.activeTerminal = nullptr;
}

// One start of the terminal, step by step; a step that fails leaves the terminal as it was
// found, and throws why. The description is read before anything is changed, so that a failure
// for want of memory there leaves the terminal untouched.
void Terminal::start() {
    if (running_) {
        if (running_->handedOver) resumeAfterHandOver();
        return;
    }
    int tty = -1;
    int fd = STDOUT_FILENO;
    int inputFd = STDIN_FILENO;
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        tty = openTerminalDevice();
        if (tty < 0) throw TerminalUnavailable("cannot run without a terminal: standard input or output is not one and /dev/tty cannot be opened");
        fd = inputFd = tty;
    }
    termios found{};
    const bool haveFound = readTerminalModes(fd, found);
    // Only the character set follows the user's locale; number conversion stays in the C locale.
    std::setlocale(LC_CTYPE, "");
    armTerminalGuard(fd);
    restoreAtExitFromNowOn();
    watchContinue();
    auto giveUp = [&] {
        hooks.describing = false;
        // Handed a screen, the terminal still shows the program before: leave it all the same.
        if (continued_) putTerminalBack();
        disarmTerminalGuard();
        if (haveFound) setTerminalModes(fd, found);
        if (tty >= 0) systemCalls().close(tty);
    };
    hooks.describing = true;
    std::unique_ptr<TerminalDescription> described = madeOrGiveUp<TerminalDescription>(giveUp);
    const DescriptionRead read = readTerminalDescription(fd, *described, endShortOfMemoryWhileDescribing);
    if (read != DescriptionRead::Read) {
        const bool shortOfMemory = read == DescriptionRead::MemoryShort || memoryShort();
        giveUp();
        throw shortOfMemory ? outOfMemory() : unknownTerminal();
    }
    hooks.describing = false;
    if (!described->has(Cap::Cup)) {
        giveUp();
        throw noCursorAddressing();
    }
    recordTerminalReset(*described);
    std::unique_ptr<Running> run = madeOrGiveUp<Running>(giveUp);
    Running& r = *run;
    r.tty = tty;
    r.fd = fd;
    r.inputFd = inputFd;
    r.description = *described;
    described.reset();
    termios now{};
    if (readTerminalModes(r.fd, now)) {
        r.drawing = drawingModes(now);
        setTerminalModes(r.fd, r.drawing);
    }
    r.sendFd = openTerminalWithoutBlocking(r.fd);
    r.writer.start(r.description);
    const WindowSize size = terminalOwnSize(r.fd, r.description);
    r.writer.setWindow(size.rows, size.columns);
    for (std::size_t i = 0; i < r.description.keyCount; ++i) r.keys.learn(r.description.keys[i].view(), r.description.keys[i].key);
    r.keys.learnBothCursorKeyModes();
    r.keys.readUtf8(utf8Locale());
    // Handed a screen, the terminal is on the alternate screen already: entering it again would
    // clear it.
    if (!continued_) r.frame.addPadded(r.description, r.description[Cap::Smcup]);
    r.frame.addPadded(r.description, r.description[Cap::Enacs]);
    r.frame.addPadded(r.description, r.description[Cap::Smkx]);
    if (continued_) r.writer.assumeShown(*continued_);
    continued_.reset();
    running_ = std::move(run);
    hooks.activeTerminal = this;
    if (send() == Delivery::Gone) terminalLost();
}

// Back from a hand-over whose program did not start: the program's modes again.
void Terminal::resumeAfterHandOver() {
    Running& r = *running_;
    setTerminalModes(r.fd, r.drawing);
    r.frame.addPadded(r.description, r.description[Cap::Smkx]);
    r.writer.forgetModes();
    r.handedOver = false;
}

// Stopped from outside, the program could not put the terminal back: the shell had it, in its
// own modes, perhaps off the alternate screen and with output of its own.
void Terminal::takeBackAfterStop() {
    Running& r = *running_;
    setTerminalModes(r.fd, r.drawing);
    r.frame.addPadded(r.description, r.description[Cap::Smcup]);
    r.frame.addPadded(r.description, r.description[Cap::Smkx]);
    r.writer.invalidate();
}

void Terminal::takeOver() { start(); }

// Sends what the frame holds in one write.
Delivery Terminal::send() {
    Running& r = *running_;
    if (r.frame.empty()) return Delivery::Whole;
    if (r.lost) {
        r.frame.clear();
        return Delivery::Gone;
    }
    const Delivery sent = r.frame.overflowed() ? Delivery::Cut
                                               : writeAll(r.sendFd >= 0 ? r.sendFd : r.fd, r.frame.bytes(), TerminalPatienceMs);
    r.frame.clear();
    return sent;
}

void Terminal::present() {
    Running& r = *running_;
    Delivery sent = Delivery::Whole;
    // A frame cut short leaves the screen unknown: it is painted again whole, once at once and
    // otherwise by the next frame.
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            SignalHold hold;
            if (takeWindowChange()) fitToWindow();
            if (takeContinue()) takeBackAfterStop();
            if (!r.writer.fits()) {
                if (!r.tooSmall) r.writer.writeTooSmall(r.frame);
                r.tooSmall = true;
            } else {
                r.tooSmall = false;
                r.writer.write(latest_, r.frame);
            }
            sent = send();
        }
        if (sent != Delivery::Cut) break;
        r.writer.invalidate();
        r.tooSmall = false;
    }
    if (sent == Delivery::Gone) terminalLost();
}

// Takes the window's new size and repaints everything on the next present.
void Terminal::fitToWindow() {
    const WindowSize size = terminalOwnSize(running_->fd, running_->description);
    running_->writer.setWindow(size.rows, size.columns);
}

void Terminal::show(const ScreenBuffer& screen) {
    latest_ = screen;
    start();
    present();
}

std::optional<Key> Terminal::readKey(bool wait) {
    start();
    for (;;) {
        Running& r = *running_;
        if (takeWindowChange()) {
            fitToWindow();
            present();
        }
        if (!r.tooSmall) {
            if (auto key = r.held.pop()) return key;
        }
        std::optional<Key> key = r.keys.next(false);
        // The first bytes of a key string: the rest comes at once, or they are keys themselves.
        if (!key && r.keys.waiting() && !awaitInput(EscapeDelayMs)) key = r.keys.next(true);
        if (!key) {
            if (r.keys.waiting() || awaitInput(0)) continue;
            if (!wait) return std::nullopt;
            if (send() == Delivery::Gone) terminalLost();
            awaitInput(-1);
            continue;
        }
        // Nothing can be seen: the key waits for room, as a full keyboard buffer beeps.
        if (r.tooSmall) {
            if (!r.held.push(*key)) bell();
            continue;
        }
        return key;
    }
}

// Waits up to timeoutMs (-1: for ever) for input or a window change and reads what was typed;
// true when bytes were read. A terminal that has gone (hang-up, error, end of input) ends the
// program rather than being polled for ever.
bool Terminal::awaitInput(int timeoutMs) {
    Running& r = *running_;
    std::array<pollfd, 2> waits = {pollfd{r.inputFd, POLLIN, 0}, pollfd{windowChangeFd(), POLLIN, 0}};
    const int ready = systemCalls().poll(waits.data(), waits[1].fd >= 0 ? 2 : 1, timeoutMs);
    if (ready < 0 && errno != EINTR && errno != EAGAIN) terminalLost();
    if (ready <= 0) return false;
    const short input = waits[0].revents;
    if ((input & (POLLHUP | POLLERR | POLLNVAL)) != 0) terminalLost();
    if ((input & POLLIN) == 0) return false;
    int waiting = 0;
    if (systemCalls().control(r.inputFd, FIONREAD, &waiting) != 0 || waiting == 0) terminalLost();
    if (r.keys.roomLeft() == 0) return false;
    const std::size_t wanted = std::min(r.keys.roomLeft(), static_cast<std::size_t>(waiting));
    for (int tries = 0; tries < 100; ++tries) {
        const ssize_t n = systemCalls().read(r.inputFd, r.keys.room(), wanted);
        if (n > 0) {
            r.keys.received(static_cast<std::size_t>(n));
            return true;
        }
        if (n == 0) terminalLost();
        if (errno != EINTR && errno != EAGAIN) terminalLost();
    }
    return false;
}

void Terminal::terminalLost() {
    if (running_) running_->lost = true;
    restore();
    std::signal(SIGHUP, SIG_DFL);
    std::raise(SIGHUP);
    std::_Exit(128 + SIGHUP);
}

void Terminal::discardTypeAhead() {
    if (running_) {
        running_->held.clear();
        running_->keys.clear();
        systemCalls().discardInput(running_->inputFd, TCIFLUSH);
    } else {
        systemCalls().discardInput(STDIN_FILENO, TCIFLUSH);
    }
}

void Terminal::bell() {
    if (running_) {
        // Sent like a frame, so that a terminal that takes nothing cannot hold the program.
        const std::string_view bel = running_->description[Cap::Bel];
        running_->frame.addPadded(running_->description, bel.empty() ? std::string_view("\a") : bel);
        if (send() == Delivery::Gone) terminalLost();
    } else {
        const char bel = '\a';
        (void)!systemCalls().write(STDOUT_FILENO, &bel, 1);
    }
}

void Terminal::restore() {
    if (!running_) return;
    Running& r = *running_;
    // Without an alternate screen, the program's screen would stay behind in the shell's: it is
    // cleared (a screen handed on to the next program stays).
    if (!r.lost) {
        if (!r.description.has(Cap::Smcup) && !r.handedOver) r.writer.writeClear(r.frame);
        else if (!r.handedOver) r.writer.writeLeaving(r.frame);
        (void)send();
    }
    putTerminalBack();
    disarmTerminalGuard();
    close();
}

void Terminal::handOver() {
    if (!running_ || running_->handedOver) return;
    SignalHold hold;
    if (send() == Delivery::Gone) terminalLost();
    putTerminalBack(PutBack::KeepScreen);
    running_->handedOver = true;
}

}  // namespace calc
