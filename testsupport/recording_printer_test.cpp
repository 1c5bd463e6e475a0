/*
 * Tests the recording printer on its own, with faults set by hand, and in front of a port that
 * refuses by its own count, checking the kept bytes and the code tallies.
 */
#include "testsupport/recording_printer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/error.hpp"

namespace calc {
namespace {

// Sends one byte at a time and stops at the first nonzero code, so the kept bytes show where the
// refusal came.
int sendText(PrinterPort& port, const std::string& text) {
    for (const char c : text)
        if (const int code = port.send(static_cast<std::uint8_t>(c)); code != 0) return code;
    return 0;
}

TEST(RecordingPrinterTest, KeepsTheBytesAndFailsWhereItIsTold) {
    RecordingPrinter printer;
    EXPECT_EQ(printer.beginPrintout(), 0);
    printer.failWith = err::OutOfPaper;
    printer.failAfter = 3;
    // With failAfter 3, A, B and C count it down to zero, D is refused and E is never sent.
    EXPECT_EQ(sendText(printer, "ABCDE"), err::OutOfPaper);
    EXPECT_EQ(printer.bytes, "ABC");
    printer.failEnd = err::DeviceIoError;
    EXPECT_EQ(printer.endPrintout(), err::DeviceIoError);
    printer.failBegin = err::DeviceTimeout;
    EXPECT_EQ(printer.beginPrintout(), err::DeviceTimeout);
    // The refused begin lands in beginCodes but not in begun, and the failed end lands in endCodes
    // but not in printouts.
    EXPECT_EQ(printer.begun, 1);
    EXPECT_EQ(printer.printouts, 0);
    EXPECT_EQ(printer.beginCodes, (std::map<int, int>{{0, 1}, {err::DeviceTimeout, 1}}));
    EXPECT_EQ(printer.endCodes, (std::map<int, int>{{err::DeviceIoError, 1}}));
}

TEST(RecordingPrinterTest, UnpluggedEveryPrintoutTimesOut) {
    RecordingPrinter printer;
    printer.unplug();
    EXPECT_EQ(printer.beginPrintout(), err::DeviceTimeout);
    EXPECT_EQ(sendText(printer, "A"), err::DeviceTimeout);
    EXPECT_EQ(printer.bytes, "");
}

// A port behind the recording printer: refuses its second byte, and ends with endCode.
class Behind : public PrinterPort {
public:
    // Each counter rises on every call, so the second begin and the second byte fail.
    int beginPrintout() override { return ++begins == 2 ? err::OutOfPaper : 0; }
    int send(std::uint8_t) override { return ++sent == 2 ? err::DeviceIoError : 0; }
    int endPrintout() override { return endCode; }
    int begins = 0, sent = 0, endCode = 0;
};

TEST(RecordingPrinterTest, InFrontOfAPortItPassesEveryCallOnAndTalliesTheCodes) {
    Behind port;
    RecordingPrinter printer;
    printer.standInFrontOf(port);
    int calls = 0;
    // beforeBegin sees the port's count before the passed-on call and afterBegin sees it after, so
    // calls ends at 2 after two begins.
    printer.beforeBegin = [&] { EXPECT_EQ(port.begins, calls++); };
    printer.afterBegin = [&] { EXPECT_EQ(port.begins, calls); };
    EXPECT_EQ(printer.beginPrintout(), 0);
    EXPECT_EQ(sendText(printer, "AB"), err::DeviceIoError);
    // The port refuses B, its second byte, so only A is kept.
    EXPECT_EQ(printer.bytes, "A");
    EXPECT_EQ(printer.beginPrintout(), err::OutOfPaper);
    port.endCode = err::DeviceTimeout;
    EXPECT_EQ(printer.endPrintout(), err::DeviceTimeout);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(printer.beginCodes, (std::map<int, int>{{0, 1}, {err::OutOfPaper, 1}}));
    EXPECT_EQ(printer.endCodes, (std::map<int, int>{{err::DeviceTimeout, 1}}));

    // A fault set on the recording printer comes before the port.
    printer.beforeBegin = printer.afterBegin = nullptr;
    printer.failBegin = err::DeviceTimeout;
    EXPECT_EQ(printer.beginPrintout(), err::DeviceTimeout);
    // Still 2, because failBegin returns before the port is asked.
    EXPECT_EQ(port.begins, 2);
}

}  // namespace
}  // namespace calc
