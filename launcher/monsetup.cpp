/*
 * Runs the launcher's screen dialogue and writes the colour file. runMonsetup first writes the
 * colour monitor set, then asks through askMonitor, which repeats monitorAnswer and monitorFrom
 * until an answer selects a monitor. It then writes the matching set, shows the start message,
 * waits for a key and calls startCalcmain. A RaisedError anywhere on that path is reported on the
 * console and returned rather than thrown.
 */
#include "launcher/monsetup.hpp"

#include <string>

#include "desk/error_report.hpp"
#include "console/file_path.hpp"
#include "platform/files.hpp"

namespace calc {

namespace {

constexpr std::string_view StartMessage = "PRESS ANY KEY TO START THE VORTELLIBUS ADDING MACHINE";

}  // namespace

// Only blanks are skipped, not tabs, and an empty or all-blank line gives an empty answer, which
// monitorFrom refuses. Example: " m,xyz" drops one blank and keeps "m"; a trailing blank stays, so
// "M " is refused.
std::string monitorAnswer(std::string_view typed) {
    const auto first = typed.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    typed.remove_prefix(first);
    return std::string(typed.substr(0, typed.find(',')));
}

std::optional<Monitor> monitorFrom(std::string_view answer) {
    if (answer == "M" || answer == "m") return Monitor::Monochrome;
    if (answer == "C" || answer == "c") return Monitor::Colour;
    return std::nullopt;
}

void writeColourFile(const std::string& folder, const ColourSet& set) {
    // replaceFile gives a nonzero errno value on failure, which is turned into the program's disk
    // error code and raised, so callers see a RaisedError and never a return code.
    if (const int error = replaceFile(folder, ColourFileName, colourFileBytes(set))) raiseError(diskErrorCode(error));
}

void writeDefaultSet(const std::string& folder) { writeColourFile(folder, colourMonitorSet); }

Monitor askMonitor(Console& console) {
    console.clearScreen();
    console.hideKeyLegend();
    console.setColours(15, 0);
    for (;;) {
        console.placeCursor(8, 10);
        console.writeText("TYPE OF MONITOR ");
        console.placeCursor(10, 10);
        const std::string typed = console.readLine("ENTER M FOR MONOCHROME OR C FOR COLOR ", true);
        if (const auto monitor = monitorFrom(monitorAnswer(typed))) return *monitor;
        // A refused answer clears the whole screen before the question is drawn again, so nothing
        // of it stays below the prompt; the number of retries has no limit.
        console.clearScreen();
    }
}

std::optional<RaisedError> runMonsetup(Console& console, const std::string& folder,
                                       const std::function<void()>& startCalcmain) {
    try {
        // Written before the question, so an interrupted launcher leaves a whole colour monitor
        // set in place of any stale file, and an unwritable folder fails before any key is read.
        writeDefaultSet(folder);
        const Monitor monitor = askMonitor(console);
        writeColourFile(folder, monitor == Monitor::Colour ? colourMonitorSet : monochromeSet);
        console.setColours(15, monitor == Monitor::Colour ? 9 : 0);
        console.clearScreen();
        console.placeCursor(10, 16);
        console.writeText(StartMessage);
        console.waitKey();
        startCalcmain();
        return std::nullopt;
    } catch (const RaisedError& e) {
        // The report is drawn here, before returning, so the caller only has to end the program.
        errorReport(console, e);
        return e;
    }
}

}  // namespace calc
