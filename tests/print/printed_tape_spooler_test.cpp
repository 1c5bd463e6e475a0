// The printed tape through the spooler port and its module to a private scheduler
// (tests/cups/private-cupsd.sh): what lands in the queue's file is what the screen sent.
#include <gtest/gtest.h>

#include <string>

#include "adding/printed_tape.hpp"
#include "testsupport/headless.hpp"
#include "testsupport/memory_files.hpp"
#include "platform/spooler/scheduler_fixture.hpp"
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
    FixedClock clock{Date{1990, 7, 4}};
    MemoryFiles files;
    const std::string label = "MARCH RECEIPTS, STORE 2{Enter}";

    HeadlessConsole recordingConsole(label);
    RecordingPrinter recorder;
    Session recorded(recordingConsole.console, recorder, clock, files);
    printTape(recorded, tape);

    HeadlessConsole spoolingConsole(label);
    Session spooled(spoolingConsole.console, port, clock, files);
    EXPECT_EQ(printTape(spooled, tape), Screen::TapeSubMenu);

    const auto printouts = awaitPrintouts(outFolder());
    ASSERT_EQ(printouts.size(), 1u);
    EXPECT_EQ(printouts[0], recorder.bytes);
    EXPECT_EQ(printouts[0].substr(0, 27), "MARCH RECEIPTS, STORE 2\r\n\r\n");
}

}  // namespace
}  // namespace calc
