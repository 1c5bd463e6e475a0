// The printer channel: the fit rule, the line end at column 80, tabs, refused bytes, the
// printout boundaries; and the date text.
#include <gtest/gtest.h>

#include <string>

#include "desk/clock.hpp"
#include "console/error.hpp"
#include "desk/printer.hpp"

namespace calc {
namespace {

// Keeps the bytes; refuses the byte at index refuseAt (counted over all bytes offered).
class MemoryPort : public PrinterPort {
public:
    int beginPrintout() override {
        ++begun;
        return beginCode;
    }
    int send(std::uint8_t byte) override {
        if (offered++ == refuseAt) return refuseCode;
        bytes.push_back(static_cast<char>(byte));
        return 0;
    }
    int endPrintout() override {
        ++ended;
        return endCode;
    }

    std::string bytes;
    int begun = 0, ended = 0;
    int beginCode = 0, endCode = 0;
    int refuseAt = -1, refuseCode = 0, offered = 0;
};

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
        channel.printerWrite(std::string(static_cast<std::size_t>(n), 'a'));
        port.bytes.clear();
    }

    MemoryPort port;
    PrinterChannel channel{port};
};

TEST_F(PrinterChannelTest, TextThatDoesNotFitStartsANewLine) {
    fillTo(70);
    channel.printerWrite("ABCDEFGHIJKLMNO");
    EXPECT_EQ(port.bytes, "\r\nABCDEFGHIJKLMNO");
    EXPECT_EQ(channel.printerColumn(), 15);
}

TEST_F(PrinterChannelTest, TextEndingInColumn80IsFollowedByALineEnd) {
    fillTo(65);
    channel.printerWrite("ABCDEFGHIJKLMNO");
    EXPECT_EQ(port.bytes, "ABCDEFGHIJKLMNO\r\n");
    EXPECT_EQ(channel.printerColumn(), 0);
}

TEST_F(PrinterChannelTest, TextLongerThanALineIsBrokenAtColumn80) {
    fillTo(3);
    channel.printerWrite(std::string(80, 'x') + "0123456789");
    EXPECT_EQ(port.bytes, "\r\n" + std::string(80, 'x') + "\r\n0123456789");
    EXPECT_EQ(channel.printerColumn(), 10);
}

TEST_F(PrinterChannelTest, LineEndIsCarriageReturnAndLineFeed) {
    fillTo(12);
    channel.printerLineEnd();
    channel.printerWrite("");
    EXPECT_EQ(port.bytes, "\r\n");
    EXPECT_EQ(channel.printerColumn(), 0);
}

TEST_F(PrinterChannelTest, TabSendsBlanksUpToTheColumn) {
    struct Case {
        int from, column;
        std::string sent;
    };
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
        MemoryPort p;
        PrinterChannel ch(p);
        ch.printerWrite(std::string(static_cast<std::size_t>(c.from), 'a'));
        p.bytes.clear();
        ch.printerTab(c.column);
        EXPECT_EQ(p.bytes, c.sent) << c.from << " to " << c.column;
    }
}

TEST_F(PrinterChannelTest, RefusedByteIsNotCountedAndTheNextPrintoutContinuesTheCount) {
    fillTo(20);
    port.refuseAt = port.offered + 2;
    port.refuseCode = err::OutOfPaper;
    EXPECT_EQ(raisedCode([&] { channel.printerWrite("ABCDE"); }), err::OutOfPaper);
    EXPECT_EQ(port.bytes, "AB");
    EXPECT_EQ(channel.printerColumn(), 22);

    // The next byte starts a new printout at column 22, where 59 characters no longer fit.
    port.refuseAt = -1;
    port.bytes.clear();
    channel.printerWrite(std::string(59, 'b'));
    EXPECT_EQ(port.begun, 2);
    EXPECT_EQ(port.bytes, "\r\n" + std::string(59, 'b'));
    EXPECT_EQ(channel.printerColumn(), 59);
}

TEST_F(PrinterChannelTest, PrinterThatIsOffRaisesAtTheFirstByteAndCountsNothing) {
    for (const int code : {err::DeviceTimeout, err::OutOfPaper, err::DeviceIoError}) {
        MemoryPort p;
        p.beginCode = code;
        PrinterChannel ch(p);
        EXPECT_EQ(raisedCode([&] { ch.printerWrite("LABEL"); }), code);
        EXPECT_EQ(p.bytes, "");
        EXPECT_EQ(ch.printerColumn(), 0);
    }
}

TEST_F(PrinterChannelTest, PrintoutBeginsAtItsFirstByteAndEndsOnce) {
    channel.printerWrite("ONE");
    channel.printerLineEnd();
    EXPECT_EQ(port.begun, 1);
    channel.endPrintout();
    EXPECT_EQ(port.ended, 1);

    channel.printerLineEnd();
    EXPECT_EQ(port.begun, 2);
    port.endCode = err::DeviceIoError;
    EXPECT_EQ(raisedCode([&] { channel.endPrintout(); }), err::DeviceIoError);
    EXPECT_EQ(port.ended, 2);
    EXPECT_EQ(port.bytes, "ONE\r\n\r\n");
}

TEST(DateTextTest, MonthDayAndFourDigitYearWithLeadingZeros) {
    EXPECT_EQ(dateText(Date{1990, 7, 4}), "07-04-1990");
    EXPECT_EQ(dateText(Date{2005, 12, 31}), "12-31-2005");
    EXPECT_EQ(dateText(Date{987, 1, 9}), "01-09-0987");
}

}  // namespace
}  // namespace calc
