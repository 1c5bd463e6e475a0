#include "testsupport/desk_fixture.hpp"

#include "console/amount.hpp"
#include "shell/dispatch.hpp"

namespace calc {

TestDesk::TestDesk(std::string_view script, const ColourSet& colours, std::filesystem::path folder)
    : hc(script), session(hc.console, printer, clock, files, std::move(folder)), desk(session) {
    auto f = [&](int i) { return static_cast<float>(colours[static_cast<std::size_t>(i)]); };
    session.palette = Palette{{f(0), f(1)}, {f(2), f(3)}, {f(4), f(5)}, {f(6), f(7)}};
    hc.console.setColours(colours[4], colours[5]);
}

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

std::uint8_t TestDesk::normalAttr() const {
    return attrOf(roundToInteger(session.palette.normal.fg), roundToInteger(session.palette.normal.bg));
}

std::uint8_t TestDesk::highlightAttr() const {
    return attrOf(roundToInteger(session.palette.highlight.fg), roundToInteger(session.palette.highlight.bg));
}

}  // namespace calc
