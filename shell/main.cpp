// calcmain: the calculator.
#include <cstdio>

#include "console/error_report.hpp"
#include "platform/spooler/spooler_port.hpp"
#include "platform/system_clock.hpp"
#include "platform/terminal.hpp"
#include "shell/dispatch.hpp"

int main() {
    using namespace calc;
    std::optional<RaisedError> fatal;
    {
        Terminal terminal;
        Console console(terminal);
        SpoolerPort printer;
        SystemClock clock;
        Session session(console, printer, clock);
        Desk desk(session);
        fatal = runCalcmain(desk);
        terminal.restore();
    }
    if (fatal) {
        std::fprintf(stderr, "%s\n", errorReportText(*fatal).c_str());
        return 1;
    }
    return 0;
}
