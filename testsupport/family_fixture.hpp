#pragma once
// One screen family on the headless console, with nothing of the shell above it: scripted
// keys in, 80x25 cells out, the printer's bytes and the files in memory.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "console/amount.hpp"
#include "console/colour_file.hpp"
#include "console/error.hpp"
#include "desk/screen_id.hpp"
#include "desk/session.hpp"
#include "testsupport/fixed_clock.hpp"
#include "testsupport/headless.hpp"
#include "testsupport/memory_files.hpp"
#include "testsupport/recording_printer.hpp"

namespace calc {

// n blanks, as a row of the screen shows them.
inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

// The text n times over (keys of a script, or glyphs of a rule).
inline std::string repeat(std::string_view text, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += text;
    return out;
}

// A session on the headless console, as calcmain sets it up (the set's four colour pairs, its
// normal pair in force), with a recording printer, a fixed date and the files port FilesPort.
template <class FilesPort = MemoryFiles>
class SessionFixture {
public:
    explicit SessionFixture(std::string_view script = {}, const ColourSet& colours = colourMonitorSet,
                            std::string folder = ".")
        : hc(script), session(hc.console, printer, clock, files, std::move(folder)) {
        auto f = [&](int i) { return static_cast<float>(colours[static_cast<std::size_t>(i)]); };
        session.palette = Palette{{f(0), f(1)}, {f(2), f(3)}, {f(4), f(5)}, {f(6), f(7)}};
        hc.console.setColours(colours[4], colours[5]);
    }

    void type(std::string_view script) { hc.device.type(script); }

    // Read-back helpers.
    std::string row(int r) const { return hc.row(r); }
    std::string text(int r, int c, int n) const { return hc.text(r, c, n); }
    std::uint8_t attr(int r, int c) const { return hc.attr(r, c); }
    std::uint8_t normalAttr() const { return attrOfPair(session.palette.normal); }
    std::uint8_t highlightAttr() const { return attrOfPair(session.palette.highlight); }

    HeadlessConsole hc;
    RecordingPrinter printer;
    FixedClock clock{Date{2026, 7, 4}};
    FilesPort files;
    Session session;

private:
    static std::uint8_t attrOfPair(const ColourPair& pair) {
        return attrOf(roundToInteger(pair.fg), roundToInteger(pair.bg));
    }
};

// The session a family's screens run in, with the files in memory.
class FamilyFixture : public SessionFixture<MemoryFiles> {
public:
    // A non-empty folder becomes the data folder, and its regular files are read into memory.
    explicit FamilyFixture(std::string_view script = {}, const ColourSet& colours = colourMonitorSet,
                           const std::filesystem::path& folder = {});

    // Reads every regular file of the folder into memory under the path the screens ask for.
    void loadFolder(const std::filesystem::path& folder);

    // The screen the run stopped at: the first one outside the family, or the one waiting for
    // a key when the script ran out, or the one that raised an error.
    Screen current = Screen::MainMenu;
    // The code of the error that stopped the run, 0 when none did (no handler lies below the shell).
    int error = 0;

protected:
    // Runs step on each screen from first while the screen lies in the block.
    template <class Step>
    bool runScreens(Screen first, ScreenBlock block, Step step) {
        error = 0;
        current = first;
        try {
            while (block.holds(current)) current = step(current);
        } catch (const ScriptEnded&) {
        } catch (const RaisedError& e) {
            error = e.code();
        }
        return current == Screen::Quit;
    }
};

// A family's screens and state: Run is the family's runner, Block its screens in the list.
template <class State, Screen (*Run)(Screen, Session&, State&), ScreenBlock Block>
class FamilyDesk : public FamilyFixture {
public:
    using FamilyFixture::FamilyFixture;

    // Runs the family from its screen first. Returns true when the program would have ended.
    bool runFrom(Screen first) {
        return runScreens(first, Block, [this](Screen s) { return Run(s, session, state); });
    }

    State state;
};

}  // namespace calc
