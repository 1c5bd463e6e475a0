#pragma once
// A whole calcmain on the headless console: scripted keys in, 80x25 cells out.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/colour_file.hpp"
#include "testsupport/headless.hpp"
#include "desk/printer.hpp"
#include "shell/desk.hpp"
#include "testsupport/family_fixture.hpp"
#include "platform/system_files.hpp"

namespace calc {

class TestDesk : public SessionFixture<SystemFiles> {
public:
    explicit TestDesk(std::string_view script = {}, const ColourSet& colours = colourMonitorSet,
                      std::filesystem::path folder = ".");

    // Runs the dispatch loop from the screen until QUIT or until the key script runs out.
    // Returns true when the program ended by QUIT.
    bool runFrom(Screen first);
    // Runs calcmain from its start-up.
    bool runCalcmain();

    Desk desk;
};

}  // namespace calc
