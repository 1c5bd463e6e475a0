/*
 * Tests the screen handover from one program to the program it starts. The parent builds a
 * Handover from a ScreenBuffer, and optionally from terminal modes, then calls receiveHandover()
 * in a forked child that inherits the parent's descriptors as a started program would. The checks
 * cover a single faithful receipt, refusal of foreign or off-screen content, and quiet failure
 * when any step of receiving fails. They also cover readiness that depends on the in-memory file,
 * and the terminal guard putting back the handed-over modes.
 */
#include "platform/handover.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "platform/terminal_guard.hpp"
#include "testsupport/failing_calls.hpp"

namespace calc {
namespace {

// Each cell gets values that change from index to index (i*7 and i*13, cut to a byte), so a
// shifted, reordered or truncated copy of the cells is caught.
ScreenBuffer sampleScreen() {
    ScreenBuffer s;
    for (std::size_t i = 0; i < s.cells.size(); ++i) {
        s.cells[i] = Cell{static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13)};
    }
    s.row = 11;
    s.col = 1;
    s.cursorVisible = false;
    s.attr = 0x1F;  // white on blue
    return s;
}

// Runs check in a child process, which shares the parent's descriptors as a started
// program inherits them; the child's exit status is the number of failed checks.
int inChild(const std::function<int()>& check) {
    const pid_t pid = ::fork();
    // _exit leaves the child without running exit handlers or flushing the stdio it inherited; the
    // exit status carries the failure count, so counts must stay below 256.
    if (pid == 0) ::_exit(check());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 100 marks a child that did not exit normally, such as one killed by a signal, so it can
    // never read as zero failures.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(HandoverTest, TheStartedProgramReceivesCellsColoursAndCursorOnce) {
    const ScreenBuffer sent = sampleScreen();
    const Handover handover(sent);
    ASSERT_TRUE(handover.ready());
    EXPECT_EQ(inChild([&] {
                  const auto first = receiveHandover();
                  const auto second = receiveHandover();
                  int failures = 0;
                  if (!first) return 1;
                  failures += first->cells != sent.cells;
                  failures += first->row != 11 || first->col != 1 || first->cursorVisible;
                  failures += first->attr != 0x1F;
                  // The second call must find nothing: within one process a handover is received
                  // only once.
                  failures += second.has_value();
                  return failures;
              }),
              0);
}

// No Handover is alive in this test, so there is nothing to receive.
TEST(HandoverTest, AProgramStartedOnItsOwnReceivesNothing) { EXPECT_FALSE(receiveHandover().has_value()); }

TEST(HandoverTest, AFileOfTheRightNameWithOtherContentIsRefused) {
    // The memory file has the expected name but holds only 'x' bytes; the child inherits it and
    // must refuse it rather than take it as a screen.
    const int fd = ::memfd_create("calc-console", 0);
    ASSERT_GE(fd, 0);
    std::string junk(4012, 'x');
    ASSERT_EQ(::write(fd, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
    EXPECT_EQ(inChild([] { return receiveHandover().has_value() ? 1 : 0; }), 0);
    ::close(fd);
}

TEST(HandoverTest, ACursorOffTheScreenIsRefused) {
    ScreenBuffer s = sampleScreen();
    // Row 26 is off the screen, so the receiver refuses the whole handover rather than placing the
    // cursor there.
    s.row = 26;
    const Handover handover(s);
    EXPECT_EQ(inChild([] { return receiveHandover().has_value() ? 1 : 0; }), 0);
}

// A handover that cannot be found or read is not received, whichever step fails: the started
// program draws a screen of its own. The same handover is received when nothing fails.
TEST(HandoverTest, AHandoverThatCannotBeReadIsNotReceived) {
    // Each case names its step for the trace and installs one failing call, with an errno that
    // step could really give.
    struct Case {
        const char* step;
        void (*fail)(SystemCalls& calls);
    };
    const Case cases[] = {
            {"listing the descriptors",
             [](SystemCalls& c) {
                 c.openNamedListing = [](const char*) -> DIR* {
                     errno = EMFILE;
                     return nullptr;
                 };
             }},
            {"reading a descriptor's link",
             [](SystemCalls& c) {
                 c.readlinkat = [](int, const char*, char*, std::size_t) -> ssize_t {
                     errno = EACCES;
                     return -1;
                 };
             }},
            {"the file's size",
             [](SystemCalls& c) {
                 c.fstat = [](int, struct stat*) {
                     errno = EIO;
                     return -1;
                 };
             }},
            {"reading the file",
             [](SystemCalls& c) {
                 c.pread = [](int, void*, std::size_t, off_t) -> ssize_t {
                     errno = EIO;
                     return -1;
                 };
             }},
    };
    const Handover handover(sampleScreen());
    ASSERT_TRUE(handover.ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Each case runs in its own child, so the replaced call dies with it and the parent's
        // calls and handover stay as they were for the next case.
        EXPECT_EQ(inChild([&] {
                      ReplacedCalls replaced;
                      c.fail(replaced.calls());
                      return receiveHandover().has_value() ? 1 : 0;
                  }),
                  0);
    }
    // With nothing replaced, the same handover is still received, so the refusals above came from
    // the failing steps and not from a handover already gone.
    EXPECT_EQ(inChild([] { return receiveHandover().has_value() ? 0 : 1; }), 0);
}

// Without its in-memory file there is nothing to hand over: the next program starts on its own.
TEST(HandoverTest, AHandoverWithoutItsFileIsNotReady) {
    {
        ReplacedCalls replaced;
        // The in-memory file cannot be created, so the Handover is built but is not ready and
        // offers nothing.
        replaced.calls().memoryFile = [](const char*, unsigned) {
            errno = EMFILE;
            return -1;
        };
        const Handover handover(sampleScreen());
        EXPECT_FALSE(handover.ready());
        EXPECT_EQ(inChild([] { return receiveHandover().has_value() ? 1 : 0; }), 0);
    }
    // Once replaced is out of scope the real call is back, and a new Handover is ready again.
    const Handover handover(sampleScreen());
    EXPECT_TRUE(handover.ready());
}

TEST(HandoverTest, TheModesFoundBeforeTheFirstProgramChangedThemAreTheOnesPutBack) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    termios found{};
    ASSERT_EQ(::tcgetattr(terminal, &found), 0);
    // IXANY makes the handed-over modes differ from the terminal's own, so the checks below can
    // tell which modes were restored.
    found.c_iflag |= IXANY;  // not a default: these modes, not the terminal's first ones
    const Handover handover(sampleScreen(), found);
    ASSERT_TRUE(handover.ready());
    termios raw = found;
    ::cfmakeraw(&raw);
    // Raw modes stand in for the state a first program leaves behind when it does not restore the
    // terminal.
    ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &raw), 0);  // the first program failed to put them back
    EXPECT_EQ(inChild([&] {
                  if (!receiveHandover()) return 1;
                  // Arming the guard in the receiving child puts back the modes from the handover,
                  // not the raw ones the terminal holds now.
                  armTerminalGuard(terminal);
                  termios now{};
                  ::tcgetattr(terminal, &now);
                  int failures = now.c_iflag != found.c_iflag || now.c_lflag != found.c_lflag;
                  ::tcsetattr(terminal, TCSANOW, &raw);
                  // After raw modes are set again, putTerminalBack must restore the handed-over
                  // modes once more, and this check includes the output flags.
                  failures += !putTerminalBack();
                  ::tcgetattr(terminal, &now);
                  failures += now.c_iflag != found.c_iflag || now.c_oflag != found.c_oflag || now.c_lflag != found.c_lflag;
                  disarmTerminalGuard();
                  return failures;
              }),
              0);
    ::close(terminal);
    ::close(master);
}

}  // namespace
}  // namespace calc
