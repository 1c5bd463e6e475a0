// The spooler port against a real, private scheduler that each test starts in its own folder
// (tests/cups/private-cupsd.sh): what lands in the queue's file is the printout, and every
// condition of the destination gives its code.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/error.hpp"
#include "testsupport/scheduler_fixture.hpp"
#include "platform/spooler/spooler_port.hpp"
#include "testsupport/temp_folder.hpp"

namespace calc {
namespace {

namespace fs = std::filesystem;

class SpoolerTest : public SchedulerTest {
protected:
    // The port looks only at this one module path. It loads the module on its first beginPrintout
    // and keeps it for every later printout in the test.
    SpoolerPort port{{CALC_SPOOLER_MODULE}};
};

// Prints one byte through the port; the code of the check, else of the submission.
int printOneByte(PrinterPort& port) {
    // A failed check returns its own code, so send and endPrintout never run.
    if (const int code = port.beginPrintout(); code != 0) return code;
    port.send('A');
    return port.endPrintout();
}

// The destination the user chose (LPDEST, PRINTER, a Default line of the user's or the
// system's lpoptions, in that order) gets the printout; otherwise the server's default.
TEST_F(SpoolerTest, PrintoutGoesToTheDestinationTheUserChose) {
    const fs::path other = dir / "other";
    addOtherQueue("other", other);
    const fs::path userOptions = dir / ".cups" / "lpoptions";
    const fs::path systemOptions = dir / "client" / "lpoptions";
    fs::create_directories(userOptions.parent_path());
    struct Case {
        const char* name;
        const char* lpdest;
        const char* printer;
        const char* userDefault;
        const char* systemDefault;
        bool toOther;
    };
    // toOther tells which queue's folder should receive that case's one printout.
    const Case cases[] = {
        {"LPDEST", "other", nullptr, nullptr, nullptr, true},
        {"PRINTER", nullptr, "other", nullptr, nullptr, true},
        {"PRINTER lp is no choice", nullptr, "lp", nullptr, nullptr, false},
        {"LPDEST before PRINTER", TestQueue, "other", nullptr, nullptr, false},
        {"user's lpoptions", nullptr, nullptr, "Default other\n", nullptr, true},
        {"system's lpoptions", nullptr, nullptr, nullptr, "Dest tape\nDefault other sides=one-sided\n", true},
        {"user's lpoptions before the system's", nullptr, nullptr, "Default tape\n", "Default other\n", false},
        {"server's default", nullptr, nullptr, nullptr, nullptr, false},
    };
    // Counts add up across cases because the queues' files are not emptied between them. After the
    // first three cases, for example, other expects 2 printouts and the test queue 1.
    std::size_t toOther = 0, toTape = 0;
    for (const Case& c : cases) {
        auto set = [](const char* name, const char* value) {
            // A null value unsets the variable, so an earlier case's value cannot leak into this
            // one.
            if (value != nullptr) setenv(name, value, 1);
            else unsetenv(name);
        };
        set("LPDEST", c.lpdest);
        set("PRINTER", c.printer);
        // Both option files are removed for every case, so only this case's Default lines are in
        // force.
        fs::remove(userOptions);
        fs::remove(systemOptions);
        if (c.userDefault != nullptr) std::ofstream(userOptions) << c.userDefault;
        if (c.systemDefault != nullptr) std::ofstream(systemOptions) << c.systemDefault;
        EXPECT_EQ(printOneByte(port), 0) << c.name;
        (c.toOther ? toOther : toTape) += 1;
        // Both folders are checked every time, so a printout that went to the wrong queue fails
        // the case.
        EXPECT_EQ(awaitPrintouts(other, toOther).size(), toOther) << c.name;
        EXPECT_EQ(awaitPrintouts(outFolder(), toTape).size(), toTape) << c.name;
    }
    // The environment belongs to the whole process, so it is cleared before later tests run.
    unsetenv("LPDEST");
    unsetenv("PRINTER");
}

TEST_F(SpoolerTest, ReadyQueueTakesAPrintout) { EXPECT_EQ(port.beginPrintout(), 0); }

TEST_F(SpoolerTest, NoSchedulerTimesOut) {
    // With the scheduler stopped, check gives 24.
    stopScheduler();
    EXPECT_EQ(port.beginPrintout(), err::DeviceTimeout);
}

TEST_F(SpoolerTest, NoDefaultDestinationTimesOut) {
    // With no queue there is no default destination, which also gives 24.
    deleteQueue();
    EXPECT_EQ(port.beginPrintout(), err::DeviceTimeout);
}

TEST_F(SpoolerTest, RejectingQueueTimesOut) {
    // A queue that refuses jobs counts as not accepting.
    ASSERT_TRUE(runTool(std::string("cupsreject ") + TestQueue));
    EXPECT_EQ(port.beginPrintout(), err::DeviceTimeout);
}

TEST_F(SpoolerTest, StoppedQueueTimesOut) {
    ASSERT_TRUE(runTool(std::string("cupsdisable ") + TestQueue));
    EXPECT_EQ(port.beginPrintout(), err::DeviceTimeout);
}

// Paper-out wins over the stopped queue: 27, not 24.
TEST_F(SpoolerTest, PaperOutOnAStoppedQueueIsOutOfPaper) {
    ASSERT_TRUE(runTool(std::string("cupsdisable ") + TestQueue));
    setStateReasons("media-empty-error");
    EXPECT_EQ(port.beginPrintout(), err::OutOfPaper);
}

TEST_F(SpoolerTest, PrinterErrorIsAnInputOutputError) {
    // An error reason on a queue that stays enabled gives 57.
    setStateReasons("cover-open-error");
    EXPECT_EQ(port.beginPrintout(), err::DeviceIoError);
}

TEST_F(SpoolerTest, SubmissionRefusedAfterTheCheckIsAnInputOutputError) {
    // The check passes and the queue is rejected only afterwards, so the refusal comes from submit
    // and gives 57, not 24.
    ASSERT_EQ(port.beginPrintout(), 0);
    port.send('A');
    ASSERT_TRUE(runTool(std::string("cupsreject ") + TestQueue));
    EXPECT_EQ(port.endPrintout(), err::DeviceIoError);
}

TEST(SpoolerPortTest, ModuleIsLookedForBesideTheProgramNeverInTheCurrentFolder) {
    const auto paths = spoolerModulePaths();
    const fs::path programFolder = fs::read_symlink("/proc/self/exe").parent_path();
    // At least three: two beside the program whenever its path is known, plus the installed
    // library folder, which is always added.
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(paths[0], programFolder / "libcalc_spooler.so");
    EXPECT_EQ(paths[1], programFolder / ".." / "lib" / "calc" / "libcalc_spooler.so");
    // All paths must be absolute, since a relative one would be searched from the current folder.
    for (const auto& path : paths) EXPECT_TRUE(fs::path(path).is_absolute()) << path;
}

TEST(SpoolerPortTest, ModuleThatCannotBeLoadedMeansNoPrinterConnected) {
    const TempFolder folder("calc-spooler");
    const fs::path notALibrary = folder / "libcalc_spooler.so";
    std::ofstream(notALibrary) << "not a library\n";
    // The missing file fails stat. The text file passes stat but is never loaded in the child.
    for (const fs::path& module : {fs::path("/nonexistent/libcalc_spooler.so"), notALibrary}) {
        SpoolerPort port({module});
        EXPECT_EQ(port.beginPrintout(), err::DeviceTimeout) << module;
        // endPrintout tries the load again and fails the same way, so it gives 24 as well.
        EXPECT_EQ(port.endPrintout(), err::DeviceTimeout) << module;
    }
}

}  // namespace
}  // namespace calc
