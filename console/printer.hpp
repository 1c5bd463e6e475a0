#pragma once
// The printer channel: every printed character passes through printerWrite, printerLineEnd
// and printerTab, which keep printerColumn and the 80-column line width.
#include <cstdint>
#include <string_view>

namespace calc {

// The device end of the channel (the first parallel port). Each call returns 0 when the
// printer took the byte, or the error code of its condition: 27, 57 or 24.
class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    virtual int send(std::uint8_t byte) = 0;
    // The printout is complete (a spooler submits it now); 0 or an error code.
    virtual int endPrintout() { return 0; }
};

// A port with no printer behind it: every byte times out.
class NoPrinter : public PrinterPort {
public:
    int send(std::uint8_t) override { return 24; }
};

class PrinterChannel {
public:
    explicit PrinterChannel(PrinterPort& port) : port_(port) {}

    void printerWrite(std::string_view text);
    void printerLineEnd();
    void printerTab(int column);
    // Ends one printout; raises the port's error code if it reports one.
    void endPrintout();
    int printerColumn() const { return column_; }
    PrinterPort& port() { return port_; }

private:
    void sendByte(std::uint8_t byte);
    void sendCounted(std::uint8_t byte);

    PrinterPort& port_;
    int column_ = 0;
};

}  // namespace calc
