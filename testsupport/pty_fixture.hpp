#pragma once
// A pseudo-terminal for the tests of the terminal's owners: the program's side (terminal_), the
// side that reads what the terminal is shown (master_), and the modes it had when opened.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace calc {

// Whether two sets of modes agree in their flags (the control characters aside).
inline bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

class PtyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(terminal_, 0);
        ASSERT_EQ(tcgetattr(terminal_, &found_), 0);
    }
    void TearDown() override {
        if (terminal_ >= 0) close(terminal_);
        if (master_ >= 0) close(master_);
    }

    termios modes() const {
        termios now{};
        tcgetattr(terminal_, &now);
        return now;
    }
    void makeRaw() const {
        termios raw = found_;
        cfmakeraw(&raw);
        tcsetattr(terminal_, TCSANOW, &raw);
    }
    // What the terminal was sent since the last call; only letters are sent, which the line's
    // output processing leaves as they are.
    std::string shown() const {
        std::string bytes;
        char buffer[256];
        pollfd ready{master_, POLLIN, 0};
        while (poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN) != 0) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

    int master_ = -1;
    int terminal_ = -1;
    termios found_{};
};

}  // namespace calc
