/*
 * Builds a whole desk on the headless session and runs the shell's dispatch, either from one
 * screen or from start-up.
 */
#include "testsupport/desk_fixture.hpp"

#include "shell/dispatch.hpp"

namespace calc {

TestDesk::TestDesk(std::string_view script, const ColourSet& colours, std::filesystem::path folder)
    : SessionFixture(script, colours, folder.string()), desk(session) {}

bool TestDesk::runFrom(Screen first) {
    try {
        return !calc::runFrom(desk, first).has_value();
    } catch (const ScriptEnded&) {
        return false;
    }
}

bool TestDesk::runCalcmain() {
    try {
        return !calc::runCalcmain(desk).has_value();
    } catch (const ScriptEnded&) {
        return false;
    }
}

}  // namespace calc
