// The printer channel: the fit rule, the line end at column 80, tabs, refused bytes, the
// printout boundaries; and the date text.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "desk/clock.hpp"
#include "testsupport/recording_printer.hpp"
#include "console/error.hpp"
#include "desk/printer.hpp"

namespace calc {
namespace {

// Runs the action and returns the code of the RaisedError it threw, or 0 when it threw none.
int raisedCode(auto&& action) {
    try {
        action();
    } catch (const RaisedError& e) {
        return e.code();
    }
    return 0;
}

class PrinterChannelTest : public ::testing::Test {
protected:
    // Brings printerColumn to n with letters.
    void fillTo(int n) {
        // Only for n below 80. The recorded bytes are cleared so each test sees just what follows.
        channel.printerWrite(std::string(static_cast<std::size_t>(n), 'a'));
        port.bytes.clear();
    }

    RecordingPrinter port;
    PrinterChannel channel{port};
};

TEST_F(PrinterChannelTest, TextThatDoesNotFitStartsANewLine) {
    // 70 + 15 = 85 exceeds 80, so the line end goes first.
    fillTo(70);
    channel.printerWrite("ABCDEFGHIJKLMNO");
    EXPECT_EQ(port.bytes, "\r\nABCDEFGHIJKLMNO");
    EXPECT_EQ(channel.printerColumn(), 15);
}

TEST_F(PrinterChannelTest, TextEndingInColumn80IsFollowedByALineEnd) {
    // 65 + 15 = 80 fits, and the 80th character then brings the line end at once.
    fillTo(65);
    channel.printerWrite("ABCDEFGHIJKLMNO");
    EXPECT_EQ(port.bytes, "ABCDEFGHIJKLMNO\r\n");
    EXPECT_EQ(channel.printerColumn(), 0);
}

TEST_F(PrinterChannelTest, TextLongerThanALineIsBrokenAtColumn80) {
    // 3 + 90 does not fit, so a line end comes first. The 80 x's then reach column 80 and end the
    // line again, leaving 10.
    fillTo(3);
    channel.printerWrite(std::string(80, 'x') + "0123456789");
    EXPECT_EQ(port.bytes, "\r\n" + std::string(80, 'x') + "\r\n0123456789");
    EXPECT_EQ(channel.printerColumn(), 10);
}

TEST_F(PrinterChannelTest, LineEndIsCarriageReturnAndLineFeed) {
    fillTo(12);
    channel.printerLineEnd();
    // An empty text fits anywhere and sends nothing.
    channel.printerWrite("");
    EXPECT_EQ(port.bytes, "\r\n");
    EXPECT_EQ(channel.printerColumn(), 0);
}

TEST_F(PrinterChannelTest, TabSendsBlanksUpToTheColumn) {
    struct Case {
        int from, column;
        std::string sent;
    };
    // Targets are 0-based. 130 gives 129 % 80 = 49, so from 10 that is 39 blanks; from 50 the
    // target 49 is already passed.
    const Case cases[] = {
        {22, 50, std::string(27, ' ')},
        {49, 50, ""},
        {50, 50, "\r\n" + std::string(49, ' ')},  // already past: a new line first
        {0, 1, ""},
        {0, 81, ""},                             // columns are taken modulo 80
        {10, 130, std::string(39, ' ')},
        {0, 0, std::string(79, ' ')},            // column 0 is column 80
    };
    for (const Case& c : cases) {
        // A fresh port and channel for each case, so each starts at column 0 and in a new
        // printout.
        RecordingPrinter p;
        PrinterChannel ch(p);
        ch.printerWrite(std::string(static_cast<std::size_t>(c.from), 'a'));
        p.bytes.clear();
        ch.printerTab(c.column);
        EXPECT_EQ(p.bytes, c.sent) << c.from << " to " << c.column;
    }
}

TEST_F(PrinterChannelTest, RefusedByteIsNotCountedAndTheNextPrintoutContinuesTheCount) {
    fillTo(20);
    port.failAfter = 2;
    port.failWith = err::OutOfPaper;
    EXPECT_EQ(raisedCode([&] { channel.printerWrite("ABCDE"); }), err::OutOfPaper);
    EXPECT_EQ(port.bytes, "AB");
    // Only A and B were sent and C was refused, so the column is 20 + 2 = 22.
    EXPECT_EQ(channel.printerColumn(), 22);

    // The next byte starts a new printout at column 22, where 59 characters no longer fit.
    port.failWith = 0;
    port.bytes.clear();
    channel.printerWrite(std::string(59, 'b'));
    // The error ended the first printout, so these bytes began a second one.
    EXPECT_EQ(port.begun, 2);
    EXPECT_EQ(port.bytes, "\r\n" + std::string(59, 'b'));
    EXPECT_EQ(channel.printerColumn(), 59);
}

TEST_F(PrinterChannelTest, PrinterThatIsOffRaisesAtTheFirstByteAndCountsNothing) {
    for (const int code : {err::DeviceTimeout, err::OutOfPaper, err::DeviceIoError}) {
        RecordingPrinter p;
        p.failBegin = code;
        PrinterChannel ch(p);
        EXPECT_EQ(raisedCode([&] { ch.printerWrite("LABEL"); }), code);
        EXPECT_EQ(p.bytes, "");
        EXPECT_EQ(ch.printerColumn(), 0);
    }
}

TEST_F(PrinterChannelTest, PrintoutBeginsAtItsFirstByteAndEndsOnce) {
    channel.printerWrite("ONE");
    // Both calls fall in one printout, begun at the first byte.
    channel.printerLineEnd();
    EXPECT_EQ(port.begun, 1);
    channel.endPrintout();
    EXPECT_EQ(port.endCodes, (std::map<int, int>{{0, 1}}));

    channel.printerLineEnd();
    EXPECT_EQ(port.begun, 2);
    port.failEnd = err::DeviceIoError;
    EXPECT_EQ(raisedCode([&] { channel.endPrintout(); }), err::DeviceIoError);
    // The expected map holds one end that returned 0 and one that returned the error, so the
    // failing end still counts once.
    EXPECT_EQ(port.endCodes, (std::map<int, int>{{0, 1}, {err::DeviceIoError, 1}}));
    EXPECT_EQ(port.bytes, "ONE\r\n\r\n");
}

TEST(DateTextTest, MonthDayAndFourDigitYearWithLeadingZeros) {
    // Month, day and year are padded to two, two and four digits: 987 prints as 0987.
    EXPECT_EQ(dateText(Date{1990, 7, 4}), "07-04-1990");
    EXPECT_EQ(dateText(Date{2005, 12, 31}), "12-31-2005");
    EXPECT_EQ(dateText(Date{987, 1, 9}), "01-09-0987");
}

}  // namespace
}  // namespace calc
