#include "platform/terminal_guard.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/system_calls.hpp"

namespace calc {

namespace {

constexpr std::array<int, 5> CrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t MostCaught = CrashSignals.size() + 3;

// The state of the terminal's guard beside the undo list and the ending signals (which
// ending_signals.cpp owns). Each member is global because a signal handler reaches it, except
// where its line says otherwise.
struct Guard {
    // Whether the guard is armed, and which signals it caught with their earlier actions: given
    // back on disarming.
    bool armed = false;
    std::array<int, MostCaught> caught{};
    std::array<struct sigaction, MostCaught> previous{};
    std::size_t caughtCount = 0;
    // A byte is written to the pipe for each window change and continuation (by their
    // handlers); both ends are non-blocking.
    std::array<int, 2> windowPipe = {-1, -1};
    // Set by the handler when the process goes on after a stop.
    volatile sig_atomic_t continuedAfterStop = 0;
    // Modes handed over by the program that started this one: read at every arming, which
    // comes after the hand-over has been read, not by a handler.
    termios handedModes{};
    bool haveHandedModes = false;
};

Guard guard;
// Room for the crash handler when the stack itself has overflowed.
alignas(16) char crashStack[64 * 1024];

extern "C" void onCrash(int sig) {
    putTerminalBack();
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    ::raise(sig);  // taken with the default action as soon as the handler returns
}

extern "C" void onContinue(int) {
    const int savedErrno = errno;
    guard.continuedAfterStop = 1;
    const char byte = 1;
    (void)!systemCalls().write(guard.windowPipe[1], &byte, 1);
    errno = savedErrno;
}

// Ctrl-Z: the terminal put back, the process stopped; going on, it takes the terminal back and
// paints anew. A process group the shell does not control is not stopped, and goes straight on.
extern "C" void onSuspend(int) {
    const int savedErrno = errno;
    putTerminalBack(PutBack::ForNow);
    struct sigaction ours{};
    struct sigaction stop{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    sigset_t suspension;
    sigemptyset(&suspension);
    sigaddset(&suspension, SIGTSTP);
    sigset_t before;
    sigprocmask(SIG_UNBLOCK, &suspension, &before);
    ::raise(SIGTSTP);  // stops here until continued
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    guard.continuedAfterStop = 1;
    const char byte = 1;
    (void)!systemCalls().write(guard.windowPipe[1], &byte, 1);
    errno = savedErrno;
}

extern "C" void onWindowChange(int) {
    const int savedErrno = errno;
    const char byte = 1;
    (void)!systemCalls().write(guard.windowPipe[1], &byte, 1);
    errno = savedErrno;
}

void catchSignal(int sig, void (*handler)(int), int flags) {
    struct sigaction before{};
    if (sigaction(sig, nullptr, &before) != 0) return;
    // A signal the program ignores or handles itself is left alone.
    if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) return;
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = flags;
    action.sa_mask = endingSignalSet();
    if (sigaction(sig, &action, nullptr) != 0) return;
    guard.caught[guard.caughtCount] = sig;
    guard.previous[guard.caughtCount] = before;
    ++guard.caughtCount;
}

}  // namespace

void armTerminalGuard(int fd) {
    disarmTerminalGuard();
    std::optional<termios> found;
    if (guard.haveHandedModes) {
        found = guard.handedModes;
        setTerminalModes(fd, guard.handedModes);
    } else if (termios modes{}; readTerminalModes(fd, modes)) {
        found = modes;
    }
    recordTerminal(fd, found);
    ignoreFileSizeSignal();
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t stack{};
        stack.ss_sp = crashStack;
        stack.ss_size = sizeof crashStack;
        sigaltstack(&stack, nullptr);
    }
    holdEndingSignals();
    for (int sig : CrashSignals) catchSignal(sig, onCrash, SA_ONSTACK);
    if (guard.windowPipe[0] >= 0 || systemCalls().pipe(guard.windowPipe.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
        catchSignal(SIGWINCH, onWindowChange, SA_RESTART);
        catchSignal(SIGTSTP, onSuspend, SA_RESTART);
    }
    guard.armed = true;
}

void disarmTerminalGuard() {
    forgetTerminal();
    if (!guard.armed) return;
    guard.armed = false;
    releaseEndingSignals();
    for (std::size_t i = 0; i < guard.caughtCount; ++i) sigaction(guard.caught[i], &guard.previous[i], nullptr);
    guard.caughtCount = 0;
}

std::optional<termios> terminalModesFound() { return recordedTerminalModes(); }

void useTerminalModesFound(const termios& modes) {
    guard.handedModes = modes;
    guard.haveHandedModes = true;
}

void watchContinue() {
    if (guard.windowPipe[0] >= 0) catchSignal(SIGCONT, onContinue, SA_RESTART);
}

bool takeContinue() {
    const bool continued = guard.continuedAfterStop != 0;
    guard.continuedAfterStop = 0;
    return continued;
}

int windowChangeFd() { return guard.windowPipe[0]; }

bool takeWindowChange() {
    bool changed = false;
    char bytes[64];
    while (guard.windowPipe[0] >= 0) {
        const ssize_t n = systemCalls().read(guard.windowPipe[0], bytes, sizeof bytes);
        if (n > 0) changed = true;
        else if (n == 0 || errno != EINTR) break;
    }
    return changed;
}

SignalHold::SignalHold() {
    sigset_t held = endingSignalSet();
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGWINCH);
    sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalHold::~SignalHold() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace calc
