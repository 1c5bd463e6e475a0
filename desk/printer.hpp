#pragma once
// The printer channel: every printed character passes through printerWrite, printerLineEnd
// and printerTab, which keep printerColumn and the 80-column line width.
#include <cstdint>
#include <string_view>

namespace calc {

// The device end of the channel (the first parallel port). Each call returns 0 when all is
// well, or the error code of the printer's condition: 27 (out of paper), 57 (input/output
// error) or 24 (time-out: off-line or not connected), the first that applies in that order.
class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    // A printout starts: the printer's condition before its first byte. A printout left
    // unfinished by an error is dropped here.
    virtual int beginPrintout() { return 0; }
    virtual int send(std::uint8_t byte) = 0;
    // The printout is complete (a spooler submits it now).
    virtual int endPrintout() { return 0; }
};

class PrinterChannel {
public:
    explicit PrinterChannel(PrinterPort& port) : port_(port) {}

    // Sends the text; a line end goes first when it does not fit in the rest of the line,
    // and follows at once when a character reaches column 80.
    void printerWrite(std::string_view text);
    // CR LF; printerColumn becomes 0.
    void printerLineEnd();
    // Blanks up to printer column n (1-based, taken modulo 80), after a line end when the
    // column is already passed.
    void printerTab(int column);
    // Ends the printout that the first byte since the last one started; raises the port's
    // error code if it reports one.
    void endPrintout();
    // Characters sent since the last line end.
    int printerColumn() const { return column_; }
    PrinterPort& port() { return port_; }

private:
    void sendByte(std::uint8_t byte);
    void sendCounted(std::uint8_t byte);
    [[noreturn]] void fail(int code);

    PrinterPort& port_;
    int column_ = 0;
    bool inPrintout_ = false;
};

}  // namespace calc
