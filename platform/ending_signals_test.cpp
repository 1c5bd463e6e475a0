#include "platform/ending_signals.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/failing_calls.hpp"
#include "testsupport/pty_fixture.hpp"
#include "testsupport/temp_folder.hpp"

namespace calc {
namespace {

// A pseudo-terminal whose owner is forgotten at the end of each test.
class EndingSignalsTest : public PtyFixture {
protected:
    void TearDown() override {
        forgetTerminal();
        PtyFixture::TearDown();
    }
};

TEST_F(EndingSignalsTest, PuttingTheTerminalBackSendsTheRecordedStringsAndSetsTheModesOnce) {
    recordTerminal(terminal_, found_);
    recordResetStrings("keepLEAVE", 4);
    // Handing the screen over keeps it: all but the strings that leave it, as often as asked.
    makeRaw();
    EXPECT_TRUE(putTerminalBack(PutBack::KeepScreen));
    EXPECT_TRUE(sameModes(modes(), found_));
    EXPECT_EQ(shown(), "keep");
    // The end sends everything, once.
    makeRaw();
    EXPECT_TRUE(putTerminalBack());
    EXPECT_TRUE(sameModes(modes(), found_));
    EXPECT_EQ(shown(), "keepLEAVE");
    makeRaw();
    EXPECT_FALSE(putTerminalBack());
    EXPECT_FALSE(sameModes(modes(), found_));
    EXPECT_EQ(shown(), "");
}

// The shell's description of the terminal blocks; a terminal that takes nothing must not keep
// the program from ending, nor its modes from being put back.
TEST_F(EndingSignalsTest, ATerminalThatTakesNothingDoesNotHoldTheEndUp) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);  // a hang ends the child by SIGALRM
        makeRaw();
        const int filler = open(ptsname(master_), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        const std::string block(4096, 'f');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        recordTerminal(terminal_, found_);
        recordResetStrings(std::string(400, 'r'), 400);
        const bool putBack = putTerminalBack();
        _exit(putBack && sameModes(modes(), found_) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(EndingSignalsTest, AnEndingSignalRemovesTheTemporaryFileThenPutsTheTerminalBack) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        const TempFolder folder("ending-signals", "/tmp");
        const std::string temporary = (folder / "INST.DAT.1.0.tmp").string();
        const pid_t pid = fork();
        if (pid == 0) {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            signal(sig, SIG_DFL);
            recordTerminal(terminal_, found_);
            recordResetStrings("reset", 5);
            holdEndingSignals();  // the terminal's hold
            holdEndingSignals();  // the file's, inside it
            const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 || !removeOnEndingSignal(temporary)) _exit(2);
            makeRaw();
            raise(sig);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ", status " << status;
        EXPECT_NE(access(temporary.c_str(), F_OK), 0) << sig;
        EXPECT_EQ(shown(), "reset") << sig;
        EXPECT_TRUE(sameModes(modes(), found_)) << sig;
    }
}

// The last words reach standard error (here the terminal itself, so the order shows) after the
// terminal is put back, once, and only the last text set.
TEST_F(EndingSignalsTest, AnEndingSignalSaysTheLastWordsAfterPuttingTheTerminalBack) {
    const std::string words = "calcmain: 2 printouts filed in /tmp/out\n";
    for (const int sig : {SIGTERM, SIGHUP}) {
        const pid_t pid = fork();
        if (pid == 0) {
            signal(sig, SIG_DFL);
            if (dup2(terminal_, STDERR_FILENO) < 0) _exit(2);
            recordTerminal(terminal_, found_);
            recordResetStrings("reset", 5);
            holdEndingSignals();
            sayOnEndingSignal("calcmain: 1 printout filed in /tmp/out\n");
            sayOnEndingSignal(words);
            makeRaw();
            raise(sig);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ", status " << status;
        std::string seen = shown();
        // The terminal's modes are back by then, and with them its own line ends.
        for (std::size_t at = seen.find("\r\n"); at != std::string::npos; at = seen.find("\r\n", at)) seen.erase(at, 1);
        EXPECT_EQ(seen, "reset" + words) << sig;
        EXPECT_TRUE(sameModes(modes(), found_)) << sig;
    }
}

// What standard error is told when SIGTERM ends a process whose last words were set to text:
// cut to the limit with a line end, given one when it has none, nothing once emptied.
TEST(EndingSignals, TheLastWordsAreKeptToTheLimitAndEndWithALineEnd) {
    const std::string overlong(LastWordsLimit + 100, 'w');
    struct Case {
        std::string said;
        std::string heard;
    };
    const Case cases[] = {
        {overlong, overlong.substr(0, LastWordsLimit - 1) + "\n"},
        {std::string(LastWordsLimit, 'w'), std::string(LastWordsLimit - 1, 'w') + "\n"},
        {"no line end", "no line end\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            signal(SIGTERM, SIG_DFL);
            if (dup2(pipeFds[1], STDERR_FILENO) < 0) _exit(2);
            holdEndingSignals();
            sayOnEndingSignal("earlier words\n");
            sayOnEndingSignal(c.said);
            raise(SIGTERM);
            _exit(3);
        }
        close(pipeFds[1]);
        std::string heard;
        char buffer[4096];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            ASSERT_GT(n, 0);
            heard.append(buffer, static_cast<std::size_t>(n));
        }
        close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
        EXPECT_EQ(heard, c.heard) << c.said.size() << " bytes said";
    }
}

int modeCalls = 0;
int modeError = 0;

// Fails every other call with modeError.
bool failThisModeCall() {
    if (++modeCalls % 2 == 0) return false;
    errno = modeError;
    return true;
}

// The modes are read and set through the calls in use: an interrupted call is made again at
// once, and an error a terminal does not get over is given up on at once.
TEST(EndingSignals, TheModesAreMadeAgainWhenInterruptedAndGivenUpOnAnError) {
    ReplacedCalls replaced;
    replaced.calls().getModes = [](int, termios* modes) {
        if (failThisModeCall()) return -1;
        *modes = termios{};
        modes->c_lflag = ECHO;
        return 0;
    };
    replaced.calls().setModes = [](int, int, const termios*) { return failThisModeCall() ? -1 : 0; };
    struct Case {
        int error;
        bool done;
        int calls;
    };
    for (const Case c : {Case{EINTR, true, 2}, Case{ENOTTY, false, 1}}) {
        modeError = c.error;
        termios modes{};
        modeCalls = 0;
        EXPECT_EQ(readTerminalModes(5, modes), c.done) << c.error;
        EXPECT_EQ(modeCalls, c.calls) << c.error;
        EXPECT_EQ(modes.c_lflag, c.done ? tcflag_t{ECHO} : tcflag_t{0}) << c.error;
        modeCalls = 0;
        EXPECT_EQ(setTerminalModes(5, modes), c.done) << c.error;
        EXPECT_EQ(modeCalls, c.calls) << c.error;
    }
}

TEST(EndingSignals, HoldsNestAndTheLastReleaseGivesTheSignalsBack) {
    struct sigaction before{};
    sigaction(SIGTERM, nullptr, &before);
    struct sigaction ignored{};
    ignored.sa_handler = SIG_IGN;
    struct sigaction hupBefore{};
    sigaction(SIGHUP, &ignored, &hupBefore);
    const auto caught = [](int sig) {
        struct sigaction now{};
        sigaction(sig, nullptr, &now);
        return now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
    };
    holdEndingSignals();
    holdEndingSignals();
    EXPECT_TRUE(caught(SIGTERM));
    EXPECT_FALSE(caught(SIGHUP)) << "an ignored signal stays ignored";
    releaseEndingSignals();
    EXPECT_TRUE(caught(SIGTERM)) << "still held once";
    releaseEndingSignals();
    struct sigaction after{};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    releaseEndingSignals();  // one release too many changes nothing
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    sigaction(SIGHUP, &hupBefore, nullptr);
}

}  // namespace
}  // namespace calc
