#include "platform/terminal_guard.hpp"
#include "testsupport/failing_calls.hpp"
#include "testsupport/pty_fixture.hpp"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace calc {
namespace {

// Sets the modes after failing a given number of times with a given error.
namespace fake {
int failures = 0;
int error = 0;
int calls = 0;

int setModes(int fd, int when, const termios* modes) {
    ++calls;
    if (failures > 0) {
        --failures;
        errno = error;
        return -1;
    }
    return tcsetattr(fd, when, modes);
}
}  // namespace fake

// A pseudo-terminal whose guard is disarmed, and calls put back, at the end of each test.
class TerminalGuardTest : public PtyFixture {
protected:
    void TearDown() override {
        disarmTerminalGuard();
        calls_.putBack();
        PtyFixture::TearDown();
    }

    ReplacedCalls calls_;
};

TEST_F(TerminalGuardTest, PuttingTheModesBackRetriesInterruptedAndBusyCalls) {
    armTerminalGuard(terminal_);
    ASSERT_TRUE(terminalModesFound().has_value());
    EXPECT_TRUE(sameModes(*terminalModesFound(), found_));
    struct Case {
        int error;
        int failures;
        bool putBack;
        int calls;
    };
    // Interrupted or busy calls are tried again, an input/output error a few times; another
    // error is not, and a terminal busy for ever is given up on.
    for (const Case c : {Case{EINTR, 5, true, 6}, Case{EAGAIN, 3, true, 4}, Case{EIO, 1, true, 2},
                         Case{EIO, 100, false, 5}, Case{EBADF, 1, false, 1}, Case{EAGAIN, 100000, false, -1}}) {
        makeRaw();
        fake::error = c.error;
        fake::failures = c.failures;
        fake::calls = 0;
        calls_.calls().setModes = fake::setModes;
        EXPECT_EQ(putTerminalBack(PutBack::KeepScreen), c.putBack) << c.error << " x" << c.failures;
        EXPECT_EQ(sameModes(modes(), found_), c.putBack) << c.error << " x" << c.failures;
        if (c.calls >= 0) {
            EXPECT_EQ(fake::calls, c.calls) << c.error << " x" << c.failures;
        }
    }
}

TEST_F(TerminalGuardTest, ModesHandedOverAreTheOnesPutBackAndAreSetWhenArmed) {
    // In a child: the handed-over modes stay for the rest of the process.
    const pid_t pid = fork();
    if (pid == 0) {
        termios handed = found_;
        handed.c_lflag &= ~static_cast<tcflag_t>(ECHOK);
        handed.c_iflag |= IXANY;
        makeRaw();  // as the program before left it
        useTerminalModesFound(handed);
        armTerminalGuard(terminal_);
        int failures = 0;
        failures += !sameModes(modes(), handed);
        failures += !terminalModesFound() || !sameModes(*terminalModesFound(), handed);
        makeRaw();
        failures += !putTerminalBack();
        failures += !sameModes(modes(), handed);
        disarmTerminalGuard();
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TerminalGuardTest, AFileSizeLimitNoLongerEndsTheProgramOnceArmed) {
    struct sigaction before{};
    sigaction(SIGXFSZ, nullptr, &before);
    signal(SIGXFSZ, SIG_DFL);
    armTerminalGuard(terminal_);
    struct sigaction now{};
    sigaction(SIGXFSZ, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGXFSZ, &before, nullptr);
}

TEST_F(TerminalGuardTest, ACrashEndsTheProgramByItsSignalWithTheModesBack) {
    // In a child: the crash takes the process with it.
    const pid_t pid = fork();
    if (pid == 0) {
        for (int sig : {SIGSEGV, SIGBUS}) signal(sig, SIG_DFL);  // a sanitizer's handler is left alone
        armTerminalGuard(terminal_);
        makeRaw();
        raise(SIGSEGV);
        _exit(100);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "failures: " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_TRUE(sameModes(modes(), found_));
}

}  // namespace
}  // namespace calc
