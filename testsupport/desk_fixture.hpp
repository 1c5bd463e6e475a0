#pragma once
// A whole calcmain on the headless console: scripted keys in, 80x25 cells out.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/colour_file.hpp"
#include "console/headless.hpp"
#include "desk/printer.hpp"
#include "shell/desk.hpp"
#include "platform/system_files.hpp"

namespace calc {

// A printer port that keeps every byte; failWith makes it refuse bytes with that code.
class RecordingPrinter : public PrinterPort {
public:
    int beginPrintout() override;
    int send(std::uint8_t byte) override;
    int endPrintout() override;

    std::string bytes;        // everything taken, printouts one after the other
    int begun = 0;            // printouts started
    int printouts = 0;        // completed printouts
    int failWith = 0;         // 0, or the error code every byte is refused with
    int failAfter = 0;        // bytes taken before failWith applies
    int failBegin = 0;        // 0, or the condition reported before a printout's first byte
    int failEnd = 0;          // 0, or the error code the end of a printout reports
};

// n blanks, as a row of the screen shows them.
inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

// The text n times over (keys of a script, or glyphs of a rule).
inline std::string repeat(std::string_view text, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += text;
    return out;
}

class TestDesk {
public:
    explicit TestDesk(std::string_view script = {}, const ColourSet& colours = colourMonitorSet,
                      std::filesystem::path folder = ".");

    // Runs the dispatch loop from the screen until QUIT or until the key script runs out.
    // Returns true when the program ended by QUIT.
    bool runFrom(Screen first);
    // Runs calcmain from its start-up.
    bool runCalcmain();
    void type(std::string_view script) { hc.device.type(script); }

    // Read-back helpers.
    std::string row(int r) const { return hc.row(r); }
    std::string text(int r, int c, int n) const { return hc.text(r, c, n); }
    std::uint8_t attr(int r, int c) const { return hc.attr(r, c); }

    std::uint8_t normalAttr() const;
    std::uint8_t highlightAttr() const;

    HeadlessConsole hc;
    RecordingPrinter printer;
    FixedClock clock{Date{2026, 7, 4}};
    SystemFiles files;
    Session session;
    Desk desk;
};

}  // namespace calc
