// The spooler port against a real, private scheduler that each test starts in its own folder
// (tests/cups/private-cupsd.sh): what lands in the queue's file is the printout, and every
// condition of the destination gives its code.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "adding/printed_tape.hpp"
#include "console/error.hpp"
#include "console/headless.hpp"
#include "platform/spooler/spooler_port.hpp"
#include "testsupport/desk_fixture.hpp"

namespace calc {
namespace {

namespace fs = std::filesystem;

const std::string Scripts = CALC_CUPS_SCRIPTS;
const char* const Queue = "tape";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Runs a command with the administration tools on the path; true when it succeeds.
bool run(const std::string& command) {
    return std::system(("PATH=\"$PATH:/usr/sbin:/sbin\"; " + command + " >/dev/null").c_str()) == 0;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first printout filed in the folder, waiting up to ten seconds for the scheduler.
std::optional<std::string> awaitPrintout(const fs::path& folder) {
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0) return std::nullopt;
    inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::optional<std::string> printout;
    for (;;) {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".txt") printout = readFile(entry.path());
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (printout || left.count() <= 0) break;
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) > 0) {
            char events[4096];
            [[maybe_unused]] const auto n = read(watch, events, sizeof events);
        }
    }
    close(watch);
    return printout;
}

class SpoolerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/calc-spooler-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        fs::create_directories(dir / "client");
        // The machine's own printer settings stay out: no lpoptions, no client.conf.
        setenv("CUPS_SERVER", (dir / "scheduler" / "cups.sock").c_str(), 1);
        setenv("CUPS_SERVERROOT", (dir / "client").c_str(), 1);
        setenv("HOME", dir.c_str(), 1);
        unsetenv("LPDEST");
        unsetenv("PRINTER");
        cupsSetServer(nullptr);
        ASSERT_TRUE(run(quoted(Scripts + "/private-cupsd.sh") + " start " + quoted(dir / "scheduler") + " " +
                        quoted(dir / "out") + " " + Queue));
    }

    void TearDown() override {
        stopScheduler();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void stopScheduler() {
        EXPECT_TRUE(run(quoted(Scripts + "/private-cupsd.sh") + " stop " + quoted(dir / "scheduler")));
    }

    // Sets the queue's printer-state-reasons the way a backend's report would.
    void setStateReasons(const char* reasons) {
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                    5000, nullptr);
        ASSERT_NE(http, nullptr);
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", Queue);
        ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr, reasons);
        ippDelete(cupsDoRequest(http, request, "/admin/"));
        EXPECT_LE(cupsLastError(), IPP_STATUS_OK_CONFLICTING) << cupsLastErrorString();
        httpClose(http);
    }

    fs::path dir;
    SpoolerPort port{{CALC_SPOOLER_MODULE}};
};

TEST_F(SpoolerTest, PrintedTapeLandsAsSent) {
    AddingState tape;
    for (int k = 1; k <= 7; ++k) tape.tapeEntry[k] = k * 1111.11;
    tape.tapeTotal = 31111.08;
    FixedClock clock{Date{1990, 7, 4}};
    const std::string label = "MARCH RECEIPTS, STORE 2{Enter}";

    HeadlessConsole recordingConsole(label);
    RecordingPrinter recorder;
    Session recorded(recordingConsole.console, recorder, clock);
    printTape(recorded, tape);

    HeadlessConsole spoolingConsole(label);
    Session spooled(spoolingConsole.console, port, clock);
    EXPECT_EQ(printTape(spooled, tape), Screen::TapeSubMenu);

    const auto printout = awaitPrintout(dir / "out");
    ASSERT_TRUE(printout.has_value());
    EXPECT_EQ(*printout, recorder.bytes);
    EXPECT_EQ(printout->substr(0, 27), "MARCH RECEIPTS, STORE 2\r\n\r\n");
}

TEST_F(SpoolerTest, ReadyQueueTakesAPrintout) { EXPECT_EQ(port.beginPrintout(), 0); }

TEST_F(SpoolerTest, NoSchedulerTimesOut) {
    stopScheduler();
    EXPECT_EQ(port.beginPrintout(), err::DeviceTimeout);
}

TEST_F(SpoolerTest, NoDefaultDestinationTimesOut) {
    ASSERT_TRUE(run(std::string("lpadmin -x ") + Queue));
    EXPECT_EQ(port.beginPrintout(), err::DeviceTimeout);
}

TEST_F(SpoolerTest, RejectingQueueTimesOut) {
    ASSERT_TRUE(run(std::string("cupsreject ") + Queue));
    EXPECT_EQ(port.beginPrintout(), err::DeviceTimeout);
}

TEST_F(SpoolerTest, StoppedQueueTimesOut) {
    ASSERT_TRUE(run(std::string("cupsdisable ") + Queue));
    EXPECT_EQ(port.beginPrintout(), err::DeviceTimeout);
}

TEST_F(SpoolerTest, PaperOutOnAStoppedQueueIsOutOfPaper) {
    ASSERT_TRUE(run(std::string("cupsdisable ") + Queue));
    setStateReasons("media-empty-error");
    EXPECT_EQ(port.beginPrintout(), err::OutOfPaper);
}

TEST_F(SpoolerTest, PrinterErrorIsAnInputOutputError) {
    setStateReasons("cover-open-error");
    EXPECT_EQ(port.beginPrintout(), err::DeviceIoError);
}

TEST_F(SpoolerTest, SubmissionRefusedAfterTheCheckIsAnInputOutputError) {
    ASSERT_EQ(port.beginPrintout(), 0);
    port.send('A');
    ASSERT_TRUE(run(std::string("cupsreject ") + Queue));
    EXPECT_EQ(port.endPrintout(), err::DeviceIoError);
}

TEST(SpoolerPortTest, ModuleIsLookedForBesideTheProgramNeverInTheCurrentFolder) {
    const auto paths = spoolerModulePaths();
    const fs::path programFolder = fs::read_symlink("/proc/self/exe").parent_path();
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(paths[0], programFolder / "libcalc_spooler.so");
    EXPECT_EQ(paths[1], programFolder / ".." / "lib" / "calc" / "libcalc_spooler.so");
    for (const auto& path : paths) EXPECT_TRUE(path.is_absolute()) << path;
}

TEST(SpoolerPortTest, ModuleThatCannotBeLoadedMeansNoPrinterConnected) {
    char name[] = "/tmp/calc-spooler-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path notALibrary = fs::path(name) / "libcalc_spooler.so";
    std::ofstream(notALibrary) << "not a library\n";
    for (const fs::path& module : {fs::path("/nonexistent/libcalc_spooler.so"), notALibrary}) {
        SpoolerPort port({module});
        EXPECT_EQ(port.beginPrintout(), err::DeviceTimeout) << module;
        EXPECT_EQ(port.endPrintout(), err::DeviceTimeout) << module;
    }
    fs::remove_all(name);
}

}  // namespace
}  // namespace calc
