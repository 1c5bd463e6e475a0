/*
 * Checks that OutputBatch turns the writes of a frame into one write, and that writeAll retries or
 * gives up according to the error it meets. The batch tests write through the very descriptor
 * handed to the batch, as the terminal library does, and then look at what reaches the other end.
 * The writeAll tests route write and poll through ReplacedCalls to scripted fakes and check what
 * those took and how often they waited. Cases that change a process-wide limit or signal action
 * run in a forked child.
 */
#include "platform/terminal_output.hpp"
#include "testsupport/failing_calls.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace calc {
namespace {

// The "terminal" is one end of a packet socket: every write arrives as a message of its own,
// so the messages show how the output was cut.
class OutputBatchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends_), 0); }
    void TearDown() override {
        close(ends_[0]);
        close(ends_[1]);
    }

    // ends_[0] is the descriptor handed to the batch, so while a batch is open these writes land
    // in the batch's pipe.
    int terminal() const { return ends_[0]; }

    void put(std::string_view text) const {
        ASSERT_EQ(write(terminal(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // The next message, or nullopt when none is waiting.
    std::optional<std::string> received() const {
        char buffer[4096];
        // With MSG_DONTWAIT, an empty socket makes recv fail at once instead of hanging the test.
        const ssize_t n = recv(ends_[1], buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(n));
    }

private:
    int ends_[2] = {-1, -1};
};

TEST_F(OutputBatchTest, WritesDuringABatchLeaveAsOneWrite) {
    OutputBatch batch(terminal());
    ASSERT_TRUE(batch.batching());
    batch.open();
    put("\033[2;5H");
    put("ABC");
    put("\033[?25h");
    EXPECT_EQ(received(), std::nullopt) << "sent before the batch was closed";
    batch.send();
    EXPECT_EQ(received(), "\033[2;5HABC\033[?25h");
    EXPECT_EQ(received(), std::nullopt);

    // Afterwards the descriptor is the terminal again, and the next batch starts empty.
    put("bell");
    EXPECT_EQ(received(), "bell");
    {
        // finish() is never called, so the frame's destructor sends the batch when the scope ends.
        const BatchedFrame frame(batch);
        put("x");
        put("y");
    }
    EXPECT_EQ(received(), "xy");
}

TEST_F(OutputBatchTest, AnEmptyOrDroppedBatchSendsNothing) {
    OutputBatch batch(terminal());
    batch.open();
    batch.send();
    EXPECT_EQ(received(), std::nullopt);

    batch.open();
    put("queued start-up output");
    // drop discards the gathered bytes, so they never reach the socket and do not lead the next
    // batch.
    batch.drop();
    EXPECT_EQ(received(), std::nullopt);
    batch.open();
    put("frame");
    batch.send();
    EXPECT_EQ(received(), "frame");
}

TEST(OutputBatch, AFrameLargerThanAPipeHoldsDoesNotBlock) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const std::string chunk(4096, 'z');
    // 64 × 4096 = 262144 bytes, exactly LeastPipeBytes. These writes therefore fit in the batch's
    // pipe with no reader.
    constexpr int Chunks = 64;  // 256 KB; a pipe holds 64 KB
    std::size_t arrived = 0;
    std::thread reader;
    {
        OutputBatch batch(pipeEnds[1]);
        batch.open();
        for (int i = 0; i < Chunks; ++i) {
            ASSERT_EQ(write(pipeEnds[1], chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        }
        // The reader must run before send, because sending 256 KB into the outer pipe blocks until
        // someone reads.
        reader = std::thread([&] {
            char buffer[8192];
            ssize_t n = 0;
            while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) arrived += static_cast<std::size_t>(n);
        });
        batch.send();
    }
    // The batch has already closed its own copies of the terminal. Closing this last write end
    // lets the reader see end of file.
    close(pipeEnds[1]);
    reader.join();
    close(pipeEnds[0]);
    EXPECT_EQ(arrived, chunk.size() * Chunks);
}

// A terminal whose writes fail as scripted: each entry is an errno for a failed call, or 0
// for a call that takes at most Taken bytes.
namespace fake {
std::vector<int> outcomes;
std::size_t next = 0;
std::string received;
int polls = 0;
short pollAnswer = POLLOUT;
constexpr std::size_t Taken = 3;

ssize_t write(int, const void* data, std::size_t size) {
    // Entries past the end of the script count as 0, so after the scripted failures each write
    // takes up to three bytes. A 14-byte frame then needs five successful calls.
    const int outcome = next < outcomes.size() ? outcomes[next] : 0;
    ++next;
    if (outcome != 0) {
        errno = outcome;
        return -1;
    }
    const std::size_t n = size < Taken ? size : Taken;
    received.append(static_cast<const char*>(data), n);
    return static_cast<ssize_t>(n);
}

int poll(pollfd* fds, nfds_t, int) {
    ++polls;
    // Every wait returns at once with pollAnswer, so a test can report a hang-up instead of room.
    fds[0].revents = pollAnswer;
    return 1;
}

void reset(std::vector<int> script) {
    outcomes = std::move(script);
    next = 0;
    received.clear();
    polls = 0;
    pollAnswer = POLLOUT;
}
}  // namespace fake

// writeAll on the scripted terminal's writes and waits.
Delivery writeAllFaked(std::string_view bytes) {
    ReplacedCalls faked;
    faked.calls().write = fake::write;
    faked.calls().poll = fake::poll;
    return writeAll(7, bytes, 1000);
}

TEST(WriteAll, InterruptedAndBusyWritesAreRetriedUntilTheFrameIsOut) {
    struct Case {
        std::vector<int> script;
        int polls;  // each busy write waits for room once
    };
    // EINTR is retried without a wait, so only the EAGAIN and EWOULDBLOCK entries add polls: four
    // in the third case, three in the last.
    const Case cases[] = {
        {{}, 0},
        {{EINTR, EINTR, 0, EINTR}, 0},
        {{EAGAIN, 0, EAGAIN, EAGAIN, 0, EWOULDBLOCK}, 4},
        {{EAGAIN, EINTR, EAGAIN, EINTR, 0, EAGAIN, EINTR}, 3},
    };
    for (const Case& c : cases) {
        fake::reset(c.script);
        EXPECT_EQ(writeAllFaked("\033[2J0123456789"), Delivery::Whole);
        EXPECT_EQ(fake::received, "\033[2J0123456789");
        EXPECT_EQ(fake::polls, c.polls);
    }
}

TEST(WriteAll, AFailureThatIsNotTransientCutsTheFrameOrLosesTheTerminal) {
    struct Case {
        int error;
        Delivery result;
    };
    for (const Case c : {Case{EIO, Delivery::Gone}, Case{ENXIO, Delivery::Gone}, Case{EPIPE, Delivery::Gone},
                         Case{ENOSPC, Delivery::Cut}, Case{ENOMEM, Delivery::Cut}, Case{EFBIG, Delivery::Cut}}) {
        // The first write takes "012", the EAGAIN waits once and the third call fails. next at 3
        // shows that nothing more was written.
        fake::reset({0, EAGAIN, c.error});
        EXPECT_EQ(writeAllFaked("0123456789"), c.result) << c.error;
        EXPECT_EQ(fake::received, "012") << c.error;
        EXPECT_EQ(fake::next, 3u) << "tried again after " << c.error;
    }
}

TEST(WriteAll, ATerminalHungUpWhileWaitingForRoomIsGone) {
    fake::reset({EAGAIN});
    fake::pollAnswer = POLLHUP;
    EXPECT_EQ(writeAllFaked("0123456789"), Delivery::Gone);
}

// A pseudo-terminal whose other end nobody reads.
struct Pty {
    int master = -1;
    int terminal = -1;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        if (terminal >= 0 && tcgetattr(terminal, &raw) == 0) {
            // The terminal is set raw, and nothing reads master, so it soon takes no more bytes.
            cfmakeraw(&raw);
            tcsetattr(terminal, TCSANOW, &raw);
        }
    }
    ~Pty() {
        if (terminal >= 0) close(terminal);
        if (master >= 0) close(master);
    }
};

TEST(OutputBatch, ATerminalThatNeverTakesTheFrameEndsTheWaitAtTheDeadline) {
    Pty pty;
    ASSERT_GE(pty.terminal, 0);
    const std::string frame(1 << 19, 'x');  // far more than the terminal holds
    OutputBatch batch(pty.terminal, 300);
    ASSERT_TRUE(batch.batching());
    batch.open();
    // Written straight to the terminal, half a megabyte would block; here it goes into the batch's
    // pipe.
    ASSERT_EQ(write(pty.terminal, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    EXPECT_EQ(batch.send(), Delivery::Gone);
    // The wait happened on a description of its own: the shell's stays blocking.
    EXPECT_EQ(fcntl(pty.terminal, F_GETFL) & O_NONBLOCK, 0);

    // Abandoned, what is still written goes nowhere and waits for nothing (the full terminal
    // would take none of it).
    batch.abandon();
    EXPECT_EQ(write(pty.terminal, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    // abandon closed the pipe ends, so open does nothing, and send, with no batch open, reports
    // Whole.
    batch.open();
    EXPECT_EQ(batch.send(), Delivery::Whole);
}

TEST(OutputBatch, AFrameArrivesWholeWhateverTheFileSizeLimit) {
    for (const rlim_t limit : {rlim_t{0}, rlim_t{1024}}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            // With SIGXFSZ ignored, a write over the limit fails instead of killing the child,
            // which would show as exit code 4 or 5.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
            close(ends[0]);
            OutputBatch batch(ends[1]);
            if (!batch.batching()) _exit(3);
            batch.open();
            const std::string frame(40000, 'f');
            if (write(ends[1], frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) _exit(4);
            _exit(batch.send() == Delivery::Whole ? 0 : 5);
        }
        // The parent closes its write end, so read reaches end of file once the child exits.
        close(ends[1]);
        std::size_t arrived = 0;
        char buffer[8192];
        ssize_t n = 0;
        while ((n = read(ends[0], buffer, sizeof buffer)) > 0) arrived += static_cast<std::size_t>(n);
        close(ends[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "limit " << limit << ", status " << status;
        EXPECT_EQ(arrived, 40000u) << "limit " << limit;
    }
}

}  // namespace
}  // namespace calc
