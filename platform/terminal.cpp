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
#include <new>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include "platform/key_map.hpp"
#include "platform/render.hpp"
#include "platform/terminal_guard.hpp"
#include "platform/terminal_output.hpp"

namespace calc {

namespace {

// The terminal in use, put back by exit() when the program ends without restore().
Terminal* activeTerminal = nullptr;

void restoreAtExit() {
    if (activeTerminal != nullptr) activeTerminal->restore();
}

// Terminals that ignore the keypad mode send the cursor keys as CSI instead of SS3 sequences
// (and some the other way round); both should give the key, not Esc and two characters.
void acceptBothCursorKeyModes() {
    struct Sequence {
        const char* text;
        int key;
    };
    constexpr Sequence Sequences[] = {
        {"\033[A", KEY_UP},   {"\033[B", KEY_DOWN}, {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
        {"\033[H", KEY_HOME}, {"\033[F", KEY_END},  {"\033OA", KEY_UP},    {"\033OB", KEY_DOWN},
        {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT}, {"\033OH", KEY_HOME},  {"\033OF", KEY_END},
    };
    for (const auto& s : Sequences) {
        if (key_defined(s.text) == 0) define_key(s.text, s.key);
    }
}

// Throws away what the terminal library has queued since it started (the switch to the
// alternate screen, which clears it, and the start-up modes) by sending it to /dev/null.
void discardQueuedOutput(int fd) {
    const int saved = dup(fd);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0 && dup2(null, fd) >= 0) {
        beep();  // writes out the queue, bell included
        dup2(saved, fd);
    }
    if (saved >= 0) close(saved);
    if (null >= 0) close(null);
}

TerminalUnavailable unknownTerminal() {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') return TerminalUnavailable("cannot use the terminal: TERM is not set to a terminal type");
    return TerminalUnavailable("cannot use the terminal type \"", type, "\"; is TERM set to a known terminal type?");
}

TerminalUnavailable noCursorAddressing() {
    const char* type = std::getenv("TERM");
    return TerminalUnavailable("cannot use the terminal type \"", type != nullptr ? type : "", "\": it cannot place the cursor; is TERM set to the terminal in use?");
}

TerminalUnavailable outOfMemory() { return TerminalUnavailable("not enough memory to set up the terminal"); }

// Whether a failure to set up is for want of memory: then not even 1 MiB of address space is free.
bool memoryShort() {
    constexpr std::size_t Probe = 1 << 20;
    void* room = mmap(nullptr, Probe, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return errno == ENOMEM || errno == EAGAIN;
    munmap(room, Probe);
    return false;
}

int openTerminalDevice() {
    for (;;) {
        const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// The library reads the terminal's description from files, and an interrupted read counts as
// a missing description there: a failed start is tried again before the type counts as unknown.
SCREEN* startLibrary(FILE* output, FILE* input) {
    constexpr int Attempts = 3;
    for (int attempt = 1;; ++attempt) {
        if (SCREEN* screen = newterm(nullptr, output, input)) return screen;
        if (attempt == Attempts || memoryShort()) return nullptr;
    }
}

void sendCapability(const char* name) {
    const char* text = tigetstr(name);
    if (text != nullptr && text != reinterpret_cast<const char*>(-1)) putp(text);
}

// Places the cursor anywhere: without that the cells cannot be drawn where they belong.
bool placesCursor() {
    const char* cup = tigetstr("cup");
    return cup != nullptr && cup != reinterpret_cast<const char*>(-1) && *cup != '\0';
}

const char* programName = "";
std::terminate_handler runtimeTerminate = nullptr;

// The runtime ends here without an exception in flight when it could not make one: memory ran out.
[[noreturn]] void onTerminate() {
    if (!std::current_exception()) {
        putTerminalBackNow();
        for (const char* part : {programName, ": not enough memory\n"}) {
            (void)!write(STDERR_FILENO, part, std::strlen(part));
        }
        std::_Exit(1);
    }
    if (runtimeTerminate != nullptr) runtimeTerminate();
    std::abort();
}

}  // namespace

void endPlainlyWithoutMemory(const char* program) {
    programName = program;
    runtimeTerminate = std::set_terminate(onTerminate);
}

struct Terminal::Running {
    SCREEN* screen = nullptr;
    FILE* tty = nullptr;  // opened when standard input or output is not the terminal
    FILE* output = nullptr;  // the library's own copy of the output, which frames batch
    int fd = -1;  // output, and the modes
    int inputFd = -1;
    std::optional<OutputBatch> batch;
    ScreenPainter painter;
    HeldKeys held;  // typed while the window is too small
    bool tooSmall = false;
    bool handedOver = false;
};

Terminal::Terminal() = default;

Terminal::~Terminal() { restore(); }

void Terminal::start() {
    if (running_) {
        if (running_->handedOver) {
            reset_prog_mode();
            keypad(stdscr, TRUE);
            running_->handedOver = false;
        }
        return;
    }
    auto run = std::make_unique<Running>();
    FILE* in = stdin;
    FILE* out = stdout;
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        const int fd = openTerminalDevice();
        if (fd >= 0) run->tty = fdopen(fd, "r+");
        if (run->tty == nullptr) {
            if (fd >= 0) close(fd);
            throw TerminalUnavailable("cannot run without a terminal: standard input or output is not one and /dev/tty cannot be opened");
        }
        in = out = run->tty;
    }
    run->fd = fileno(out);
    run->inputFd = fileno(in);
    termios found{};
    const bool haveFound = readTerminalModes(run->fd, found);
    // The library writes through a descriptor of its own, which each frame points at a batch
    // for a while; the signal guard keeps the terminal's own descriptor.
    const int libraryFd = fcntl(run->fd, F_DUPFD_CLOEXEC, 0);
    if (libraryFd >= 0) run->output = fdopen(libraryFd, "w");
    if (run->output == nullptr && libraryFd >= 0) close(libraryFd);
    // A start that fails leaves the terminal as it was found.
    const auto giveUp = [&](bool libraryStarted) {
        if (libraryStarted) {
            endwin();
            delscreen(run->screen);
        }
        disarmTerminalGuard();
        if (haveFound) setTerminalModes(run->fd, found);
        if (run->output != nullptr) std::fclose(run->output);
        if (run->tty != nullptr) std::fclose(run->tty);
    };
    FILE* libraryOut = run->output != nullptr ? run->output : out;
    try {
        run->batch.emplace(run->output != nullptr ? libraryFd : -1);
    } catch (...) {
        giveUp(false);
        throw;
    }
    // Only the character set follows the user's locale; number conversion stays in the C locale.
    std::setlocale(LC_CTYPE, "");
    armTerminalGuard(run->fd);
    watchContinue();
    run->screen = startLibrary(libraryOut, in);
    if (run->screen == nullptr) {
        const bool shortOfMemory = memoryShort();
        // Handed a screen, the terminal still shows the program before: leave it all the same.
        if (continued_) putTerminalBackWithoutLibrary();
        giveUp(false);
        if (shortOfMemory) throw outOfMemory();
        throw unknownTerminal();
    }
    try {
        if (!placesCursor()) throw noCursorAddressing();
        if (continued_) discardQueuedOutput(fileno(libraryOut));
        recordTerminalReset();
        cbreak();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, TRUE);
        set_escdelay(25);
        typeahead(-1);  // a frame is drawn whole, never cut short to look for typed keys
        idlok(stdscr, TRUE);
        acceptBothCursorKeyModes();
        // No output flow control: Ctrl-S and Ctrl-Q are keys like any other.
        termios modes{};
        if (readTerminalModes(run->fd, modes)) {
            modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
            setTerminalModes(run->fd, modes);
        }
        def_prog_mode();
        run->painter.start();
        if (continued_) run->painter.assumeShown(*continued_);
    } catch (const std::bad_alloc&) {
        giveUp(true);
        throw outOfMemory();
    } catch (...) {
        giveUp(true);
        throw;
    }
    continued_.reset();
    running_ = std::move(run);
    static const bool restoresAtExit = std::atexit(restoreAtExit) == 0;
    (void)restoresAtExit;
    activeTerminal = this;
}

void Terminal::takeOver() { start(); }

void Terminal::present() {
    Running& run = *running_;
    Delivery sent = Delivery::Whole;
    // A frame cut short leaves the screen unknown: it is painted again whole, once at once and
    // otherwise by the next frame.
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            SignalHold hold;
            if (takeWindowChange()) fitToWindow();
            // Stopped from outside, the program could not put the terminal back: the shell had it, in
            // its own modes, perhaps off the alternate screen and with output of its own. The modes go
            // to the terminal itself, before the frame points the library's output at a batch.
            const bool continued = takeContinue();
            if (continued) reset_prog_mode();
            BatchedFrame frame(*run.batch);
            if (continued) {
                for (const char* capability : {"smcup", "smkx"}) sendCapability(capability);
                // The cursor shown, whatever the library believes, so that the frame sets it as it must be.
                if (curs_set(1) == 1) sendCapability("cnorm");
                run.painter.invalidate();
            }
            if (!run.painter.fits()) {
                if (!run.tooSmall) run.painter.paintTooSmall();
                run.tooSmall = true;
                wrefresh(stdscr);
            } else {
                run.tooSmall = false;
                run.painter.paint(latest_);
                wrefresh(stdscr);
                run.painter.revealCursor(latest_);
            }
            sent = frame.finish();
        }
        if (sent != Delivery::Cut) break;
        run.painter.invalidate();
        run.tooSmall = false;
    }
    if (sent == Delivery::Gone) {
        run.batch->abandon();
        terminalLost();
    }
}

// Takes the window's new size and repaints everything on the next present.
void Terminal::fitToWindow() {
    winsize size{};
    if (ioctl(running_->fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    running_->painter.invalidate();
}

void Terminal::show(const ScreenBuffer& screen) {
    latest_ = screen;
    start();
    present();
}

std::optional<Key> Terminal::readKey(bool wait) {
    start();
    for (;;) {
        if (takeWindowChange()) {
            fitToWindow();
            present();
        }
        if (!running_->tooSmall) {
            if (auto key = running_->held.pop()) return key;
        }
        wtimeout(stdscr, 0);
        wint_t ch = 0;
        const int got = wget_wch(stdscr, &ch);
        if (got == ERR) {
            if (!wait) return std::nullopt;
            awaitInput();
            continue;
        }
        const bool special = got == KEY_CODE_YES;
        if (special && ch == KEY_RESIZE) continue;
        const auto key = keyFromTerminal(static_cast<std::uint32_t>(ch), special);
        if (!key) continue;
        // Nothing can be seen: the key waits for room, as a full keyboard buffer beeps.
        if (running_->tooSmall) {
            if (!running_->held.push(*key)) beep();
            continue;
        }
        return key;
    }
}

// Blocks until a key or a window change arrives, or a signal interrupts. A terminal that has
// gone (hang-up, error, end of input) ends the program rather than being polled for ever.
void Terminal::awaitInput() {
    std::array<pollfd, 2> waits = {pollfd{running_->inputFd, POLLIN, 0}, pollfd{windowChangeFd(), POLLIN, 0}};
    const int ready = poll(waits.data(), waits[1].fd >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR && errno != EAGAIN) terminalLost();
    if (ready <= 0) return;
    const short input = waits[0].revents;
    int waiting = 0;
    const bool endOfInput = (input & POLLIN) != 0 && (ioctl(running_->inputFd, FIONREAD, &waiting) != 0 || waiting == 0);
    if ((input & (POLLHUP | POLLERR | POLLNVAL)) != 0 || endOfInput) terminalLost();
}

void Terminal::terminalLost() {
    restore();
    std::signal(SIGHUP, SIG_DFL);
    std::raise(SIGHUP);
    std::_Exit(128 + SIGHUP);
}

void Terminal::discardTypeAhead() {
    if (running_) {
        running_->held.clear();
        flushinp();
    } else {
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
}

void Terminal::bell() {
    if (running_) {
        // Sent like a frame, so that a terminal that takes nothing cannot hold the program.
        BatchedFrame sound(*running_->batch);
        beep();
        if (sound.finish() == Delivery::Gone) {
            running_->batch->abandon();
            terminalLost();
        }
    } else {
        const char bel = '\a';
        (void)!write(STDOUT_FILENO, &bel, 1);
    }
}

void Terminal::restore() {
    if (!running_) return;
    {
        // The last output leaves like a frame, with a deadline; the modes are set just below.
        BatchedFrame last(*running_->batch);
        endwin();
        if (last.finish() == Delivery::Gone) running_->batch->abandon();
    }
    putTerminalModesBack();  // retried while interrupted or busy
    disarmTerminalGuard();
    delscreen(running_->screen);
    if (running_->output != nullptr) std::fclose(running_->output);
    if (running_->tty != nullptr) std::fclose(running_->tty);
    running_.reset();
    if (activeTerminal == this) activeTerminal = nullptr;
}

void Terminal::handOver() {
    if (!running_ || running_->handedOver) return;
    SignalHold hold;
    reset_shell_mode();  // keypad off, output flushed, modes as found; the screen stays
    putTerminalModesBack();
    running_->handedOver = true;
}

}  // namespace calc
