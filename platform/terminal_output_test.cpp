#include "platform/terminal_output.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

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

    int terminal() const { return ends_[0]; }

    void put(std::string_view text) const {
        ASSERT_EQ(write(terminal(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // The next message, or nullopt when none is waiting.
    std::optional<std::string> received() const {
        char buffer[4096];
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
    constexpr int Chunks = 64;  // 256 KB; a pipe holds 64 KB
    std::size_t arrived = 0;
    std::thread reader;
    {
        OutputBatch batch(pipeEnds[1]);
        batch.open();
        for (int i = 0; i < Chunks; ++i) {
            ASSERT_EQ(write(pipeEnds[1], chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        }
        reader = std::thread([&] {
            char buffer[8192];
            ssize_t n = 0;
            while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) arrived += static_cast<std::size_t>(n);
        });
        batch.send();
    }
    close(pipeEnds[1]);
    reader.join();
    close(pipeEnds[0]);
    EXPECT_EQ(arrived, chunk.size() * Chunks);
}

}  // namespace
}  // namespace calc
