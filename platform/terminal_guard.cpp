#include "platform/terminal_guard.hpp"
#include "platform/system_calls.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <setjmp.h>
#include <termios.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

namespace calc {

namespace {

constexpr std::array<int, 4> EndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array<int, 5> CrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

constexpr std::size_t MostCaught = EndingSignals.size() + CrashSignals.size() + 2;

struct Guard {
    int fd = -1;
    termios modes{};
    bool haveModes = false;
    std::array<char, 512> reset{};
    volatile sig_atomic_t resetLength = 0;
    volatile sig_atomic_t armed = 0;
    std::array<int, MostCaught> caught{};
    std::array<struct sigaction, MostCaught> previous{};
    std::size_t caughtCount = 0;
};

Guard guard;
std::size_t resetBuilt = 0;
// A byte is written to the pipe for each window change; both ends are non-blocking.
std::array<int, 2> windowPipe = {-1, -1};
// Room for the crash handler when the stack itself has overflowed.
alignas(16) char crashStack[64 * 1024];

// The call that sets the modes, and modes handed over by the program that started this one.
SetModesCall setModes = ::tcsetattr;
termios handedModes{};
bool haveHandedModes = false;

void putTerminalBack() {
    if (guard.armed == 0) return;
    guard.armed = 0;
    // Given up when the terminal takes nothing for a second: a terminal that never drains must
    // not keep the modes from being put back.
    writeAll(guard.fd, std::string_view(guard.reset.data(), static_cast<std::size_t>(guard.resetLength)), 1000);
    if (guard.haveModes) setTerminalModes(guard.fd, guard.modes);
}

// Where a crash in a step of the library's start goes back to, while one runs.
sigjmp_buf* volatile crashEscape = nullptr;

extern "C" void onEndingSignal(int sig) {
    if ((sig == SIGSEGV || sig == SIGBUS) && crashEscape != nullptr) siglongjmp(*crashEscape, sig);
    putTerminalBack();
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    ::raise(sig);  // taken with the default action as soon as the handler returns
}

// Set when the process goes on after a stop; the window pipe wakes a waiting reader too.
volatile sig_atomic_t continuedAfterStop = 0;

extern "C" void onContinue(int) {
    const int savedErrno = errno;
    continuedAfterStop = 1;
    const char byte = 1;
    (void)!write(windowPipe[1], &byte, 1);
    errno = savedErrno;
}

extern "C" void onWindowChange(int) {
    const int savedErrno = errno;
    const char byte = 1;
    (void)!write(windowPipe[1], &byte, 1);
    errno = savedErrno;
}

int appendToReset(int c) {
    if (resetBuilt < guard.reset.size()) guard.reset[resetBuilt++] = static_cast<char>(c);
    return c;
}

void catchSignal(int sig, void (*handler)(int), int flags) {
    struct sigaction before{};
    if (sigaction(sig, nullptr, &before) != 0) return;
    // A signal the program ignores or handles itself is left alone.
    if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) return;
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (int ending : EndingSignals) sigaddset(&action.sa_mask, ending);
    if (sigaction(sig, &action, nullptr) != 0) return;
    guard.caught[guard.caughtCount] = sig;
    guard.previous[guard.caughtCount] = before;
    ++guard.caughtCount;
}

}  // namespace

// Async-signal-safe: they run inside signal handlers too.
// Retries for about a second while the call is interrupted or the terminal is busy, and a few
// times after an input/output error, which a terminal that is really gone keeps giving.
bool setTerminalModes(int fd, const termios& modes) {
    int failed = 0;
    for (int tries = 0; tries < 200; ++tries) {
        if (setModes(fd, TCSANOW, &modes) == 0) return true;
        if (errno == EAGAIN || (errno == EIO && ++failed < 5)) sleepFor(5'000'000);
        else if (errno != EINTR) return false;
    }
    return false;
}

bool readTerminalModes(int fd, termios& modes) {
    for (int tries = 0; tries < 200; ++tries) {
        if (tcgetattr(fd, &modes) == 0) return true;
        if (errno == EAGAIN) sleepFor(5'000'000);
        else if (errno != EINTR) return false;
    }
    return false;
}

void armTerminalGuard(int fd) {
    disarmTerminalGuard();
    guard.fd = fd;
    if (haveHandedModes) {
        guard.modes = handedModes;
        guard.haveModes = true;
        setTerminalModes(fd, handedModes);
    } else {
        guard.haveModes = readTerminalModes(fd, guard.modes);
    }
    // Past a file-size limit a write fails instead of ending the program with the terminal raw.
    struct sigaction sizeLimit{};
    if (sigaction(SIGXFSZ, nullptr, &sizeLimit) == 0 && (sizeLimit.sa_flags & SA_SIGINFO) == 0 &&
        sizeLimit.sa_handler == SIG_DFL) {
        std::signal(SIGXFSZ, SIG_IGN);
    }
    guard.resetLength = 0;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t stack{};
        stack.ss_sp = crashStack;
        stack.ss_size = sizeof crashStack;
        sigaltstack(&stack, nullptr);
    }
    for (int sig : EndingSignals) catchSignal(sig, onEndingSignal, 0);
    for (int sig : CrashSignals) catchSignal(sig, onEndingSignal, SA_ONSTACK);
    if (windowPipe[0] >= 0 || pipe2(windowPipe.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
        catchSignal(SIGWINCH, onWindowChange, SA_RESTART);
    }
    guard.armed = 1;
}

bool loadTerminalDescription(int fd) {
    int error = 0;
    return setupterm(nullptr, fd, &error) == OK;
}

void dropTerminalDescription() {
    if (cur_term != nullptr) del_curterm(cur_term);
}

void recordTerminalReset() {
    // Attributes and colours off, cursor shown, keypad back to normal, alternate screen left.
    resetBuilt = 0;
    for (const char* capability : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) {
        const char* text = tigetstr(capability);
        if (text == nullptr || text == reinterpret_cast<const char*>(-1)) continue;
        tputs(text, 1, appendToReset);
    }
    guard.resetLength = static_cast<sig_atomic_t>(resetBuilt);
}

void disarmTerminalGuard() {
    guard.armed = 0;
    for (std::size_t i = 0; i < guard.caughtCount; ++i) sigaction(guard.caught[i], &guard.previous[i], nullptr);
    guard.caughtCount = 0;
}

std::optional<termios> terminalModesFound() {
    if (!guard.haveModes) return std::nullopt;
    return guard.modes;
}

void useTerminalModesFound(const termios& modes) {
    handedModes = modes;
    haveHandedModes = true;
}

bool putTerminalModesBack() { return guard.haveModes && setTerminalModes(guard.fd, guard.modes); }

void useSetModesCall(SetModesCall call) { setModes = call != nullptr ? call : ::tcsetattr; }

void putTerminalBackNow() { putTerminalBack(); }

int runCatchingCrash(void (*call)(void* context), void* context) {
    struct Escape {
        sigjmp_buf to;
        sigjmp_buf* outer = crashEscape;
        ~Escape() { crashEscape = outer; }  // also when the step throws
    } escape;
    const int sig = sigsetjmp(escape.to, 1);
    if (sig != 0) return sig;
    crashEscape = &escape.to;
    call(context);
    return 0;
}

void endByCrash(int sig) {
    putTerminalBack();
    disarmTerminalGuard();
    std::signal(sig, SIG_DFL);
    ::raise(sig);
    std::_Exit(128 + sig);
}

void watchContinue() {
    if (windowPipe[0] >= 0) catchSignal(SIGCONT, onContinue, SA_RESTART);
}

bool takeContinue() {
    const bool continued = continuedAfterStop != 0;
    continuedAfterStop = 0;
    return continued;
}

int windowChangeFd() { return windowPipe[0]; }

bool takeWindowChange() {
    bool changed = false;
    char bytes[64];
    while (windowPipe[0] >= 0) {
        const ssize_t n = read(windowPipe[0], bytes, sizeof bytes);
        if (n > 0) changed = true;
        else if (n == 0 || errno != EINTR) break;
    }
    return changed;
}

SignalHold::SignalHold() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : EndingSignals) sigaddset(&held, sig);
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGWINCH);
    sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalHold::~SignalHold() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace calc
