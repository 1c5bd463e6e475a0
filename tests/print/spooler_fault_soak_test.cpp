// Each condition of the print destination met a hundred times in one run, the whole way a
// user meets it: sub menu choice 5, the label, the printout through the spooler port and its
// module to a private scheduler, the printer message, a key, and the sub menu again. Then the
// condition is put right and the next printout lands. The heap in use stays flat across the
// repetitions; leaks are left to the leak checkers that run this test (LeakSanitizer in the
// sanitizer build, valgrind in the normal one).
#include <gtest/gtest.h>
#include <malloc.h>
#include <cstdlib>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "adding/printed_tape.hpp"
#include "console/error.hpp"
#include "testsupport/headless.hpp"
#include "testsupport/scheduler_fixture.hpp"
#include "platform/spooler/spooler_port.hpp"
#include "shell/dispatch.hpp"
#include "testsupport/desk_fixture.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CALC_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(CALC_ASAN)
// The sanitizer runtime's count of the bytes the program holds (not every compiler ships
// the header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define CALC_HAVE_VALGRIND 1
#else
#define CALC_HAVE_VALGRIND 0
#endif

namespace calc {
namespace {

constexpr std::string_view Message = "PRINTER NOT READY!     PRESS ANY KEY WHEN READY";
const std::string SubMenu = "1.CLR/ADD  2.MULTIPLY  3.DIVIDE  4.MAIN MENU  5.PRINT TAPE";
const std::string Label = "WEEK 12, TILL 3";

// How often each condition is met in one run: a hundred, unless CALC_FAULT_REPETITIONS says
// otherwise (the run under valgrind meets each once: its leak check at the end needs no more,
// and the sanitizer build's run keeps the hundred).
int repetitions() {
    const char* told = std::getenv("CALC_FAULT_REPETITIONS");
    if (told == nullptr || *told == '\0') return 100;
    const int n = std::atoi(told);
    return n > 0 ? n : 100;
}
// Repetitions before the heap is first measured: libcups fills its caches on first use.
constexpr int WarmUp = 10;

// The bytes the program holds on the heap, counted exactly: by AddressSanitizer's allocator,
// by valgrind, or by malloc with its per-thread cache of freed blocks turned off
// (GLIBC_TUNABLES=glibc.malloc.tcache_count=0, as the test is registered). With that cache
// on, up to some hundred kilobytes of freed blocks count as in use.
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(CALC_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
#if CALC_HAVE_VALGRIND
    if (RUNNING_ON_VALGRIND) {
        unsigned long lost = 0, dubious = 0, reachable = 0, suppressed = 0;
        VALGRIND_DO_QUICK_LEAK_CHECK;
        VALGRIND_COUNT_LEAKS(lost, dubious, reachable, suppressed);
        return lost + dubious + reachable + suppressed;
    }
#endif
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

bool heapCountIsExact() {
#if defined(__SANITIZE_ADDRESS__) || defined(CALC_ASAN)
    return true;
#else
#if CALC_HAVE_VALGRIND
    if (RUNNING_ON_VALGRIND) return true;
#endif
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables != nullptr &&
           std::string_view(tunables).find("glibc.malloc.tcache_count=0") != std::string_view::npos;
#endif
}

// What the heap may grow across the measured repetitions, in all: nothing is kept per
// printout, so any growth is a leak; an inexact count allows for the freed blocks it includes.
std::size_t heapSlack() { return heapCountIsExact() ? 1024 : 256 * 1024; }

enum class Condition {
    Ready,
    NoScheduler,
    NoDefaultDestination,
    RejectingQueue,
    StoppedQueue,
    PaperOut,
    PrinterError,
    RefusedAfterCheck,
};

struct Case {
    Condition condition;
    const char* name;
    int checkCode;   // what the check before the first byte gives
    int submitCode;  // what the submission gives after a check of 0
};

const Case Cases[] = {
    {Condition::Ready, "Ready", 0, 0},
    {Condition::NoScheduler, "NoScheduler", err::DeviceTimeout, 0},
    {Condition::NoDefaultDestination, "NoDefaultDestination", err::DeviceTimeout, 0},
    {Condition::RejectingQueue, "RejectingQueue", err::DeviceTimeout, 0},
    {Condition::StoppedQueue, "StoppedQueue", err::DeviceTimeout, 0},
    {Condition::PaperOut, "PaperOut", err::OutOfPaper, 0},
    {Condition::PrinterError, "PrinterError", err::DeviceIoError, 0},
    {Condition::RefusedAfterCheck, "RefusedAfterCheck", 0, err::DeviceIoError},
};

class PrinterFaultSoakTest : public SchedulerTest, public ::testing::WithParamInterface<Case> {
protected:
    PrinterFaultSoakTest() : desk(fixture.session) {
        fixture.clock.date = Date{1990, 7, 4};
        tally.standInFrontOf(spooler);
        // Counts the frames shown while the printer message stands on the message row (the
        // handler shows one frame as it waits for the key).
        device.checkEachShow([this](const ScreenBuffer& screen) {
            std::string text;
            for (int c = 15; c < 15 + static_cast<int>(Message.size()); ++c) text += static_cast<char>(screen.at(23, c).ch);
            if (text == Message) ++messagesShown;
        });
        for (int k = 1; k <= 7; ++k) desk.adding.tapeEntry[k] = k * 1111.11;
        desk.adding.tapeTotal = 31111.08;
    }

    void meetCondition(Condition condition) {
        switch (condition) {
        case Condition::Ready: break;
        case Condition::NoScheduler: stopScheduler(); break;
        case Condition::NoDefaultDestination: deleteQueue(); break;
        case Condition::RejectingQueue: acceptJobs(false); break;
        case Condition::StoppedQueue: stopQueue(true); break;
        case Condition::PaperOut:
            // A backend that finds no paper stops the queue and says why.
            stopQueue(true);
            setStateReasons("media-empty-error");
            break;
        case Condition::PrinterError: setStateReasons("cover-open-error"); break;
        case Condition::RefusedAfterCheck:
            // The queue turns jobs away between the check and the submission, every time.
            tally.beforeBegin = [this] { acceptJobs(true); };
            tally.afterBegin = [this] { acceptJobs(false); };
            break;
        }
    }

    void putRight(Condition condition) {
        switch (condition) {
        case Condition::Ready: break;
        case Condition::NoScheduler: startAnotherScheduler(); break;
        case Condition::NoDefaultDestination: addQueue(); break;
        case Condition::RejectingQueue: acceptJobs(true); break;
        case Condition::StoppedQueue: stopQueue(false); break;
        case Condition::PaperOut:
            setStateReasons("none");
            stopQueue(false);
            break;
        case Condition::PrinterError: setStateReasons("none"); break;
        case Condition::RefusedAfterCheck:
            tally.beforeBegin = nullptr;
            tally.afterBegin = nullptr;
            acceptJobs(true);
            break;
        }
    }

    // Prints from the sub menu n times, with a key for the message when the printer fails;
    // each time the run stops at the sub menu's next question, and the spooler port has been
    // offered the bytes sent.
    void printFromSubMenu(int n, bool fails, std::string_view sent) {
        for (int i = 0; i < n; ++i) {
            device.type("{Wait}5{Enter}{Wait}" + Label + "{Enter}" + (fails ? "{Wait}k" : ""));
            EXPECT_THROW(runFrom(desk, Screen::TapeSubMenu), ScriptEnded);
            EXPECT_EQ(tally.bytes, sent);
            tally.bytes.clear();
        }
    }

    // The bytes of one printout of the tape, as the channel sends them.
    std::string expectedPrintout() {
        SessionFixture typing(Label + "{Enter}");
        typing.clock.date = fixture.clock.date;
        AddingState tape = desk.adding;
        printTape(typing.session, tape);
        return typing.printer.bytes;
    }

    std::string row(int r) const {
        std::string text;
        for (int c = 1; c <= Columns; ++c) text += static_cast<char>(fixture.hc.console.screen().at(r, c).ch);
        return text;
    }

    SpoolerPort spooler{{CALC_SPOOLER_MODULE}};
    SessionFixture<> fixture;
    // In front of the spooler port: the codes its checks and submissions gave.
    RecordingPrinter& tally = fixture.printer;
    HeadlessDevice& device = fixture.hc.device;
    int messagesShown = 0;
    Desk desk;
};

TEST_P(PrinterFaultSoakTest, EveryPrintoutGivesTheCodeAndThePrinterWorksOnceRight) {
    const Case& c = GetParam();
    const int n = repetitions();
    const int warmUp = std::min(WarmUp, n);
    const bool fails = c.checkCode != 0 || c.submitCode != 0;
    const std::string printout = expectedPrintout();
    meetCondition(c.condition);

    const std::string sent = c.checkCode == 0 ? printout : "";  // a printout refused at its check sends nothing
    printFromSubMenu(warmUp, fails, sent);
    const std::size_t heapAfterWarmUp = heapInUse();
    printFromSubMenu(n - warmUp, fails, sent);
    const std::size_t heapAfterAll = heapInUse();

    const std::map<int, int> allOf = {{c.checkCode, n}};
    EXPECT_EQ(tally.beginCodes, allOf);
    if (c.checkCode == 0)
        EXPECT_EQ(tally.endCodes, (std::map<int, int>{{c.submitCode, n}}));
    else
        EXPECT_TRUE(tally.endCodes.empty());
    EXPECT_EQ(messagesShown, fails ? n : 0);
    EXPECT_EQ(desk.current, Screen::TapeSubMenu);
    EXPECT_EQ(row(23), "   WHAT NUMBER     " + SubMenu + "   ");
    EXPECT_EQ(desk.adding.tapeTotal, 31111.08);
    if (n > warmUp) {
        EXPECT_LE(heapAfterAll, heapAfterWarmUp + heapSlack())
            << "the heap grew by " << heapAfterAll - heapAfterWarmUp << " bytes over " << n - warmUp << " printouts";
    }

    putRight(c.condition);
    printFromSubMenu(1, false, printout);
    EXPECT_EQ(tally.beginCodes[0], (c.checkCode == 0 ? n : 0) + 1);
    const std::size_t landed = fails ? 1 : static_cast<std::size_t>(n) + 1;
    const auto printouts = awaitPrintouts(outFolder(), landed);
    ASSERT_EQ(printouts.size(), landed);
    for (const auto& each : printouts) EXPECT_EQ(each, printout);
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Conditions, PrinterFaultSoakTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace calc
