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
#include "platform/terminal_guard.hpp"
#include "platform/terminal_output.hpp"

namespace calc {

namespace {

// What the hooks of the process's end reach: the exit hook and the terminate handler run where
// nothing can be handed to them, so these are global (the ending signals' state is in
// ending_signals.cpp).
struct EndHooks {
    // The terminal in use, put back by exit() when the program ends without restore().
    Terminal* activeTerminal = nullptr;
    // Set while the terminal library starts: it ends the program itself (exit) when memory runs out.
    bool libraryStarting = false;
    // For the word said when memory runs out.
    const char* programName = "";
    // The runtime's own terminate handler, for an end that is not for want of memory.
    std::terminate_handler runtimeTerminate = nullptr;
};
EndHooks hooks;

void say(std::initializer_list<const char*> parts) {
    for (const char* part : parts) (void)!write(STDERR_FILENO, part, std::strlen(part));
}

// Armed before the terminal library starts, so that an exit from inside it leaves the terminal
// as it was found too. Nothing here needs memory but the full restore of a running terminal.
void restoreAtExit() {
    if (hooks.activeTerminal != nullptr) {
        hooks.activeTerminal->restore();
        return;
    }
    const bool outOfMemory = hooks.libraryStarting && errno == ENOMEM;
    putTerminalBack();
    if (outOfMemory) say({hooks.programName, ": not enough memory\n"});
}

void restoreAtExitFromNowOn() {
    static const bool restoresAtExit = std::atexit(restoreAtExit) == 0;
    (void)restoresAtExit;
}

// The window's size is always the terminal's own: what TIOCGWINSZ says, or where that says 0x0
// (as on some serial lines) the terminal description's. LINES and COLUMNS in the environment
// are never used for it, whatever they hold. takeSizeFromTerminal tells the library so before
// it starts; terminalOwnSize answers when the window has changed.
void takeSizeFromTerminal() {
    use_env(FALSE);
    use_tioctl(TRUE);
}

struct WindowSize {
    int rows = 0;
    int columns = 0;
};

std::optional<WindowSize> terminalOwnSize(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) return WindowSize{size.ws_row, size.ws_col};
    const int rows = tigetnum("lines");
    const int columns = tigetnum("cols");
    if (rows > 0 && columns > 0) return WindowSize{rows, columns};
    return std::nullopt;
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
// alternate screen, which clears it, and the start-up modes): gathered in a batch that is
// dropped, or, without one, sent to /dev/null.
void discardQueuedOutput(OutputBatch& batch, int fd) {
    if (batch.batching()) {
        batch.open();
        beep();  // writes out the queue, bell included
        batch.drop();
        return;
    }
    const int saved = dup(fd);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0 && dup2(null, fd) >= 0) {
        beep();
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

// The library follows a null pointer where an allocation fails, at its start and later too (a
// cursor movement, freeing its state). A crash in one of its steps is taken for what it is,
// memory running out, when memory is short then: std::bad_alloc, and the program ends plainly.
// Otherwise it ends the program as the crash it is.
template <typename Step>
void libraryStep(Step&& step) {
    if (const int sig = runCatchingCrash(step)) {
        if (!memoryShort()) endByCrash(sig);
        throw std::bad_alloc();
    }
}

int openTerminalDevice() {
    for (;;) {
        const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// The library reads the terminal's description from files, and an interrupted read counts as
// a missing description there: a failed read is tried again before the type counts as unknown.
constexpr int Attempts = 3;

// Reads the terminal's description alone, before the library starts: the strings that put the
// terminal back are known from then on, and a later failure to start is for want of memory.
// False when there is no usable description; the description read is not kept.
bool readDescription(int fd) {
    for (int attempt = 1;; ++attempt) {
        if (loadTerminalDescription(fd)) return true;
        if (attempt == Attempts || memoryShort()) return false;
    }
}

SCREEN* startLibrary(FILE* output, FILE* input) {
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

// Unwinding (memory ran out, say), the program is ending: the terminal is put back without the
// library, whose state may be half-built, and without memory.
Terminal::~Terminal() {
    if (std::uncaught_exceptions() > 0) abandon();
    else restore();
}

void Terminal::abandon() {
    if (!running_) return;
    putTerminalBack();
    disarmTerminalGuard();
    (void)running_.release();  // the library still holds its output and the terminal's files
    if (hooks.activeTerminal == this) hooks.activeTerminal = nullptr;
}

namespace {

// One start of the terminal, step by step; a step that fails gives up, leaving the terminal as
// it was found, and throws why. Once the library has started, it is not called again after a
// failure: its state may be half-built when memory ran out, and the program is about to end.
// The strings recorded from the description put the screen back then.
class TerminalStart {
public:
    TerminalStart(std::unique_ptr<Terminal::Running>& run, const std::optional<ScreenBuffer>& continued)
        : run_(*run), owner_(run), continued_(continued) {}

    // Standard input and output, or /dev/tty when they are not the terminal; the library writes
    // through a descriptor of its own, which each frame points at a batch for a while, and the
    // guard keeps the terminal's own.
    void openTerminal() {
        if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
            const int fd = openTerminalDevice();
            if (fd >= 0) run_.tty = fdopen(fd, "r+");
            if (run_.tty == nullptr) {
                if (fd >= 0) close(fd);
                throw TerminalUnavailable("cannot run without a terminal: standard input or output is not one and /dev/tty cannot be opened");
            }
            in_ = out_ = run_.tty;
        }
        run_.fd = fileno(out_);
        run_.inputFd = fileno(in_);
        haveFound_ = readTerminalModes(run_.fd, found_);
        const int libraryFd = fcntl(run_.fd, F_DUPFD_CLOEXEC, 0);
        if (libraryFd >= 0) run_.output = fdopen(libraryFd, "w");
        if (run_.output == nullptr && libraryFd >= 0) close(libraryFd);
        libraryOut_ = run_.output != nullptr ? run_.output : out_;
        try {
            run_.batch.emplace(run_.output != nullptr ? libraryFd : -1);
        } catch (...) {
            giveUp(false);
            throw;
        }
    }

    // The guard armed and the exit hook set before the library starts, so that an exit from
    // inside it puts the terminal back too.
    void arm() {
        // Only the character set follows the user's locale; number conversion stays in the C locale.
        std::setlocale(LC_CTYPE, "");
        armTerminalGuard(run_.fd);
        restoreAtExitFromNowOn();
        watchContinue();
        takeSizeFromTerminal();
        hooks.libraryStarting = true;
    }

    // The terminal's description, read alone: a terminal that cannot be used is refused before
    // the library changes anything, and the strings that put it back are recorded.
    void describe() {
        enum class Description { Missing, CannotPlaceCursor, Usable };
        Description description = Description::Missing;
        auto read = [&] {
            if (!readDescription(run_.fd)) return;
            description = placesCursor() ? Description::Usable : Description::CannotPlaceCursor;
            if (description == Description::Usable) recordTerminalReset();
            dropTerminalDescription();
        };
        if (const int sig = runCatchingCrash(read)) throw crashed(sig);
        if (description == Description::Missing) {
            const bool shortOfMemory = memoryShort();
            giveUp(false);
            throw shortOfMemory ? outOfMemory() : unknownTerminal();
        }
        if (description == Description::CannotPlaceCursor) {
            giveUp(false);
            throw noCursorAddressing();
        }
    }

    void startScreen() {
        auto start = [&] { run_.screen = startLibrary(libraryOut_, in_); };
        if (const int sig = runCatchingCrash(start)) throw crashed(sig);
        if (run_.screen == nullptr) {
            // The description was read a moment ago: only memory can have been short.
            giveUp(false);
            throw outOfMemory();
        }
    }

    // The library's modes: keys one at a time, unechoed, decoded; frames drawn whole.
    void setUp() {
        auto setUp = [&] {
            if (continued_) discardQueuedOutput(*run_.batch, fileno(libraryOut_));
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
            if (readTerminalModes(run_.fd, modes)) {
                modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
                setTerminalModes(run_.fd, modes);
            }
            def_prog_mode();
            run_.painter.start();
            if (continued_) run_.painter.assumeShown(*continued_);
        };
        int sig = 0;
        try {
            sig = runCatchingCrash(setUp);
        } catch (const std::bad_alloc&) {
            giveUp(true);
            throw outOfMemory();
        } catch (...) {
            giveUp(true);
            throw;
        }
        if (sig != 0) throw crashed(sig);
        hooks.libraryStarting = false;
    }

private:
    // Leaves the terminal as it was found.
    void giveUp(bool libraryStarted) {
        hooks.libraryStarting = false;
        // Handed a screen, the terminal still shows the program before: leave it all the same.
        if (libraryStarted || continued_) putTerminalBack();
        disarmTerminalGuard();
        if (haveFound_) setTerminalModes(run_.fd, found_);
        if (libraryStarted) {
            (void)owner_.release();  // the library still holds its output and the terminal's files
            return;
        }
        if (run_.output != nullptr) std::fclose(run_.output);
        if (run_.tty != nullptr) std::fclose(run_.tty);
    }

    // The library does not cope with every allocation that fails: a crash in its start is put
    // down to memory when memory is short then, and ends the program as the crash it is
    // otherwise.
    TerminalUnavailable crashed(int sig) {
        if (!memoryShort()) endByCrash(sig);
        giveUp(true);
        return outOfMemory();
    }

    Terminal::Running& run_;
    std::unique_ptr<Terminal::Running>& owner_;
    const std::optional<ScreenBuffer>& continued_;
    FILE* in_ = stdin;
    FILE* out_ = stdout;
    FILE* libraryOut_ = nullptr;
    termios found_{};
    bool haveFound_ = false;
};

}  // namespace

void Terminal::start() {
    if (running_) {
        if (running_->handedOver) resumeAfterHandOver();
        return;
    }
    auto run = std::make_unique<Running>();
    TerminalStart start(run, continued_);
    start.openTerminal();
    start.arm();
    start.describe();
    start.startScreen();
    start.setUp();
    continued_.reset();
    running_ = std::move(run);
    hooks.activeTerminal = this;
}

// Back from a hand-over whose program did not start: the library's modes again.
void Terminal::resumeAfterHandOver() {
    libraryStep([] {
        reset_prog_mode();
        keypad(stdscr, TRUE);
    });
    running_->handedOver = false;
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
            if (continued) libraryStep([] { reset_prog_mode(); });
            BatchedFrame frame(*run.batch);
            libraryStep([&] {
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
            });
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
    if (const auto size = terminalOwnSize(running_->fd)) libraryStep([&] { resizeterm(size->rows, size->columns); });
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
        wint_t ch = 0;
        int got = ERR;
        libraryStep([&] {
            wtimeout(stdscr, 0);
            got = wget_wch(stdscr, &ch);
        });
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
        libraryStep([] { beep(); });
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
        // The library's own end, for its bookkeeping; its last output leaves like a frame, with
        // a deadline. A crash in it when memory is short leaves the rest to the strings below.
        BatchedFrame last(*running_->batch);
        if (const int sig = runCatchingCrash([] { endwin(); }); sig != 0 && !memoryShort()) endByCrash(sig);
        if (last.finish() == Delivery::Gone) running_->batch->abandon();
    }
    putTerminalBack();
    // Freeing the library's state takes memory too; without it the state is left as it is.
    SCREEN* screen = running_->screen;
    if (const int sig = runCatchingCrash([screen] { delscreen(screen); }); sig != 0 && !memoryShort()) endByCrash(sig);
    disarmTerminalGuard();
    if (running_->output != nullptr) std::fclose(running_->output);
    if (running_->tty != nullptr) std::fclose(running_->tty);
    running_.reset();
    if (hooks.activeTerminal == this) hooks.activeTerminal = nullptr;
}

void Terminal::handOver() {
    if (!running_ || running_->handedOver) return;
    SignalHold hold;
    libraryStep([] { reset_shell_mode(); });  // keypad off, output flushed, modes as found; the screen stays
    putTerminalBack(PutBack::KeepScreen);
    running_->handedOver = true;
}

}  // namespace calc
