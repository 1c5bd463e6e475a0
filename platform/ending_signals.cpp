#include "platform/ending_signals.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

#include "platform/system_calls.hpp"

namespace calc {

namespace {

// Everything the ending signal's handler reaches, and so the only state of its kind: a handler
// can reach nothing but globals, and may neither allocate nor take a lock.
struct EndingState {
    // The terminal to put back: its descriptor, its modes as found, the strings that undo the
    // program's changes (the first keepScreen of them leave the screen as it is).
    int terminalFd = -1;
    int writeFd = -1;  // the terminal opened anew without blocking, or -1: terminalFd then
    termios modes{};
    bool haveModes = false;
    std::array<char, 512> reset{};
    std::size_t resetLength = 0;
    std::size_t keepScreen = 0;
    volatile sig_atomic_t terminalRecorded = 0;
    // The temporary file being written, removed when the process ends by a signal: its path,
    // relative to the folder held as temporaryFolder when that is not AT_FDCWD.
    int temporaryFolder = AT_FDCWD;
    char temporaryPath[PATH_MAX] = {};
    volatile sig_atomic_t temporaryExists = 0;
    // What is said on standard error after the terminal is put back; changed only with the
    // ending signals blocked, so the handler never sees it half written.
    std::array<char, LastWordsLimit> lastWords{};
    // The end of a file kept open, written there when an ending signal ends the process.
    int endingFd = -1;
    std::array<char, EndingBytesLimit> endingBytes{};
    std::size_t endingLength = 0;
    void (*afterEnding)() = nullptr;
    std::size_t lastWordsLength = 0;
    // Who holds the ending signals, and the actions they had before.
    int holders = 0;
    std::array<struct sigaction, EndingSignals.size()> earlier{};
    std::array<bool, EndingSignals.size()> caught{};
};

EndingState state;

std::size_t indexOf(int sig) {
    for (std::size_t i = 0; i < EndingSignals.size(); ++i)
        if (EndingSignals[i] == sig) return i;
    return EndingSignals.size();
}

bool isDefault(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

bool isIgnored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Only async-signal-safe calls. The temporary file goes; a signal the program handles itself
// goes on to its handler; any other puts the terminal back and ends the process by the same
// signal, so that a shell sees status 128 + signal.
extern "C" void onEndingSignal(int sig) {
    const int savedErrno = errno;
    if (state.temporaryExists != 0) {
        retryingInterrupted([] { return systemCalls().unlinkat(state.temporaryFolder, state.temporaryPath, 0); });
        state.temporaryExists = 0;
    }
    const std::size_t i = indexOf(sig);
    if (i < EndingSignals.size()) {
        if (isDefault(state.earlier[i])) {
            if (state.endingFd >= 0 && state.endingLength > 0 &&
                writeAll(state.endingFd, std::string_view(state.endingBytes.data(), state.endingLength), 1000) ==
                    Delivery::Whole &&
                systemCalls().fsync(state.endingFd) == 0 && state.afterEnding != nullptr)
                state.afterEnding();
            state.endingLength = 0;
            putTerminalBack();
            // Said once: the process ends by this signal as soon as the handler returns.
            const std::size_t length = state.lastWordsLength;
            state.lastWordsLength = 0;
            if (length > 0) writeAll(STDERR_FILENO, std::string_view(state.lastWords.data(), length), 1000);
        }
        ::sigaction(sig, &state.earlier[i], nullptr);
        state.caught[i] = false;
    }
    ::raise(sig);  // taken with that action as soon as this handler returns
    errno = savedErrno;
}

// Runs change with the ending signals held back, so that no handler sees it half done.
template <typename Change>
void withEndingBlocked(Change change) {
    const sigset_t ending = endingSignalSet();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &ending, &before);
    change();
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

sigset_t endingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : EndingSignals) sigaddset(&set, sig);
    return set;
}

void holdEndingSignals() {
    withEndingBlocked([] {
        if (state.holders++ > 0) return;
        struct sigaction action{};
        action.sa_handler = onEndingSignal;
        action.sa_mask = endingSignalSet();
        for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
            struct sigaction earlier{};
            if (::sigaction(EndingSignals[i], nullptr, &earlier) != 0) continue;
            // An ignored signal ends nothing, so there is nothing to undo after it.
            if (isIgnored(earlier)) continue;
            state.earlier[i] = earlier;
            state.caught[i] = ::sigaction(EndingSignals[i], &action, nullptr) == 0;
        }
    });
}

void releaseEndingSignals() {
    withEndingBlocked([] {
        if (state.holders == 0 || --state.holders > 0) return;
        for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
            if (state.caught[i]) ::sigaction(EndingSignals[i], &state.earlier[i], nullptr);
            state.caught[i] = false;
        }
    });
}

bool removeOnEndingSignal(std::string_view path) { return removeOnEndingSignal(AT_FDCWD, path); }

bool removeOnEndingSignal(int folder, std::string_view path) {
    if (path.size() >= sizeof state.temporaryPath) return false;
    state.temporaryFolder = folder;
    // The texts are kept with string_view::copy: it allocates nothing, and an empty text copies
    // nothing, where memcpy would be handed a null pointer.
    path.copy(state.temporaryPath, path.size());
    state.temporaryPath[path.size()] = '\0';
    state.temporaryExists = 1;
    return true;
}

void keepOnEndingSignal() { state.temporaryExists = 0; }

bool writeOnEndingSignal(int fd, std::string_view bytes) {
    if (bytes.size() > EndingBytesLimit) return false;
    withEndingBlocked([&] {
        bytes.copy(state.endingBytes.data(), bytes.size());
        state.endingLength = fd >= 0 ? bytes.size() : 0;
        state.endingFd = fd;
    });
    return true;
}

void callOnEndingSignal(void (*call)()) {
    withEndingBlocked([&] { state.afterEnding = call; });
}

void sayOnEndingSignal(std::string_view words) {
    withEndingBlocked([&] {
        std::size_t length = words.size() < state.lastWords.size() ? words.size() : state.lastWords.size();
        words.copy(state.lastWords.data(), length);
        if (length > 0 && state.lastWords[length - 1] != '\n') {
            if (length == state.lastWords.size()) --length;
            state.lastWords[length++] = '\n';
        }
        state.lastWordsLength = length;
    });
}

void ignoreFileSizeSignal() {
    struct sigaction sizeLimit{};
    if (::sigaction(SIGXFSZ, nullptr, &sizeLimit) == 0 && isDefault(sizeLimit)) std::signal(SIGXFSZ, SIG_IGN);
}

// Made again at once while the call is interrupted; for about a second while the terminal is
// busy, and a few times after an input/output error, which a terminal that is really gone
// keeps giving.
bool setTerminalModes(int fd, const termios& modes) {
    int failed = 0;
    for (int tries = 0; tries < 200; ++tries) {
        if (retryingInterrupted([&] { return systemCalls().setModes(fd, TCSANOW, &modes); }) == 0) return true;
        if (errno != EAGAIN && (errno != EIO || ++failed >= 5)) return false;
        sleepFor(5'000'000);
    }
    return false;
}

bool readTerminalModes(int fd, termios& modes) {
    for (int tries = 0; tries < 200; ++tries) {
        if (retryingInterrupted([&] { return systemCalls().getModes(fd, &modes); }) == 0) return true;
        if (errno != EAGAIN) return false;
        sleepFor(5'000'000);
    }
    return false;
}

int openTerminalWithoutBlocking(int fd) {
    char name[PATH_MAX];
    struct stat was{};
    if (retryingInterrupted([&] { return systemCalls().fstat(fd, &was); }) != 0 || !S_ISCHR(was.st_mode) ||
        systemCalls().ttyname(fd, name, sizeof name) != 0)
        return -1;
    int again = retryingInterrupted(
        [&] { return systemCalls().open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0); });
    struct stat is{};
    if (again >= 0 && (retryingInterrupted([&] { return systemCalls().fstat(again, &is); }) != 0 ||
                       !S_ISCHR(is.st_mode) || is.st_rdev != was.st_rdev)) {
        systemCalls().close(again);
        again = -1;
    }
    return again;
}

void recordTerminal(int fd, const std::optional<termios>& modes) {
    const int writeFd = openTerminalWithoutBlocking(fd);
    withEndingBlocked([&] {
        if (state.writeFd >= 0) systemCalls().close(state.writeFd);
        state.writeFd = writeFd;
        state.terminalFd = fd;
        state.haveModes = modes.has_value();
        if (modes) state.modes = *modes;
        state.resetLength = state.keepScreen = 0;
        state.terminalRecorded = 1;
    });
}

void recordResetStrings(std::string_view reset, std::size_t keepScreen) {
    withEndingBlocked([&] {
        state.resetLength = reset.size() < state.reset.size() ? reset.size() : state.reset.size();
        reset.copy(state.reset.data(), state.resetLength);
        state.keepScreen = keepScreen < state.resetLength ? keepScreen : state.resetLength;
    });
}

std::optional<termios> recordedTerminalModes() {
    if (!state.haveModes) return std::nullopt;
    return state.modes;
}

void forgetTerminal() {
    withEndingBlocked([] {
        state.terminalRecorded = 0;
        if (state.writeFd >= 0) systemCalls().close(state.writeFd);
        state.writeFd = -1;
    });
}

bool putTerminalBack(PutBack how) {
    if (state.terminalRecorded == 0) return false;
    if (how == PutBack::All) state.terminalRecorded = 0;
    const std::size_t length = how == PutBack::KeepScreen ? state.keepScreen : state.resetLength;
    // Given up when the terminal takes nothing for a second: a terminal that never drains must
    // not keep the modes from being put back.
    writeAll(state.writeFd >= 0 ? state.writeFd : state.terminalFd, std::string_view(state.reset.data(), length), 1000);
    return state.haveModes && setTerminalModes(state.terminalFd, state.modes);
}

}  // namespace calc
