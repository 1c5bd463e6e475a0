#include "platform/terminal_description.hpp"
#include "testsupport/pty_fixture.hpp"

#include <array>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace calc {
namespace {

void neverCalled() { std::abort(); }

extern "C" void earlierAction(int) {}

// A description read on a pseudo-terminal, with TERM set for the test and put back after it.
class TerminalDescriptionTest : public PtyFixture {
protected:
    void SetUp() override {
        PtyFixture::SetUp();
        const char* type = std::getenv("TERM");
        hadType_ = type != nullptr;
        if (hadType_) type_ = type;
    }
    void TearDown() override {
        if (hadType_) setenv("TERM", type_.c_str(), 1);
        else unsetenv("TERM");
        PtyFixture::TearDown();
    }

    bool hadType_ = false;
    std::string type_;
};

// The crash signals are caught for the length of the read only: afterwards each has the action
// it had before, whether the type was known or not.
TEST_F(TerminalDescriptionTest, TheCrashSignalsHaveTheirEarlierActionsAfterTheRead) {
    struct Case {
        const char* type;
        DescriptionRead expected;
    };
    for (const Case& c : {Case{"xterm-256color", DescriptionRead::Read}, Case{"no-such-terminal-type", DescriptionRead::Missing}}) {
        SCOPED_TRACE(c.type);
        setenv("TERM", c.type, 1);
        struct sigaction earlier{};
        earlier.sa_handler = earlierAction;
        sigemptyset(&earlier.sa_mask);
        std::array<struct sigaction, 2> before{};
        ASSERT_EQ(sigaction(SIGSEGV, &earlier, &before[0]), 0);
        ASSERT_EQ(sigaction(SIGBUS, &earlier, &before[1]), 0);
        auto described = std::make_unique<TerminalDescription>();
        EXPECT_EQ(readTerminalDescription(terminal_, *described, neverCalled), c.expected);
        for (const int sig : {SIGSEGV, SIGBUS}) {
            struct sigaction now{};
            ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
            EXPECT_EQ(now.sa_handler, earlierAction) << sig;
        }
        if (c.expected == DescriptionRead::Read) {
            EXPECT_TRUE(described->has(Cap::Cup));
        }
        sigaction(SIGSEGV, &before[0], nullptr);
        sigaction(SIGBUS, &before[1], nullptr);
    }
}

}  // namespace
}  // namespace calc
