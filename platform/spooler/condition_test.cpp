// A spooler destination's state as a printer error code.
#include <gtest/gtest.h>

#include "console/error.hpp"
#include "platform/spooler/condition.hpp"

namespace calc {
namespace {

// Any printer-state other than PrinterStopped works here; it only has to differ from the stopped
// value.
constexpr int Idle = 3;

// Each case gives the accepting flag, state and reasons, and expects the first code the checks
// reach.
TEST(DestinationConditionTest, ReasonsAndStateGiveTheFirstConditionInOrder) {
    struct Case {
        bool accepting;
        int state;
        const char* reasons;
        int code;
    };
    // "none" and an empty list both give 0 when the destination is accepting and not stopped,
    // because neither matches a paper-out keyword or the "-error" tail.
    const Case cases[] = {
        {true, Idle, "none", 0},
        {true, Idle, "", 0},
        {true, Idle, "offline-report,toner-low-warning", 0},
        {true, Idle, "media-empty", err::OutOfPaper},
        {true, Idle, "media-empty-warning", err::OutOfPaper},
        {true, PrinterStopped, "media-empty-error", err::OutOfPaper},
        {true, Idle, "media-needed-report", err::OutOfPaper},
        {true, Idle, "media-jam-error", err::DeviceIoError},
        {true, Idle, "media-jam-warning", 0},
        {true, Idle, "other-error", err::DeviceIoError},
        // Out of paper comes before a printer error, which comes before a time-out.
        {false, PrinterStopped, "cover-open-error,media-needed-error", err::OutOfPaper},
        {false, PrinterStopped, "paused,cover-open-error", err::DeviceIoError},
        {false, Idle, "none", err::DeviceTimeout},
        {true, PrinterStopped, "paused", err::DeviceTimeout},
        // Only whole reasons count.
        {true, Idle, "media-empty-errors,errorless", 0},
        {true, Idle, "xmedia-empty", 0},
    };
    // The failure message shows the reasons, accepting flag and state, so a failing case can be
    // told apart from the others in the loop.
    for (const Case& c : cases)
        EXPECT_EQ(destinationCondition(c.accepting, c.state, c.reasons), c.code)
            << c.reasons << " accepting " << c.accepting << " state " << c.state;
}

}  // namespace
}  // namespace calc
