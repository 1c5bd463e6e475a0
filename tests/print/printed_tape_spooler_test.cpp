// The printed tape through the spooler port and its module to a private scheduler
// (tests/cups/private-cupsd.sh): what lands in the queue's file is what the screen sent.
#include <gtest/gtest.h>

#include <string>

#include "adding/printed_tape.hpp"
#include "testsupport/scheduler_fixture.hpp"
#include "platform/spooler/spooler_port.hpp"
#include "testsupport/family_fixture.hpp"

namespace calc {
namespace {

class SpoolerTest : public SchedulerTest {
protected:
    SpoolerPort port{{CALC_SPOOLER_MODULE}};
};

TEST_F(SpoolerTest, PrintedTapeLandsAsSent) {
    AddingState tape;
    for (int k = 1; k <= 7; ++k) tape.tapeEntry[k] = k * 1111.11;
    tape.tapeTotal = 31111.08;
    const std::string label = "MARCH RECEIPTS, STORE 2{Enter}";

    SessionFixture recorded(label);
    recorded.clock.date = Date{1990, 7, 4};
    printTape(recorded.session, tape);

    SessionFixture spooled(label);
    spooled.clock.date = Date{1990, 7, 4};
    spooled.printer.standInFrontOf(port);
    EXPECT_EQ(printTape(spooled.session, tape), Screen::TapeSubMenu);
    EXPECT_EQ(spooled.printer.bytes, recorded.printer.bytes);

    const auto printouts = awaitPrintouts(outFolder());
    ASSERT_EQ(printouts.size(), 1u);
    EXPECT_EQ(printouts[0], recorded.printer.bytes);
    EXPECT_EQ(printouts[0].substr(0, 27), "MARCH RECEIPTS, STORE 2\r\n\r\n");
}

}  // namespace
}  // namespace calc
