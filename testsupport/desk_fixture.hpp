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
#include "testsupport/family_fixture.hpp"
#include "platform/system_files.hpp"

namespace calc {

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
