// Arbitrary bytes as keys driven into the whole headless calcmain.
//
// Input: one set-up byte, then the keys (see keysFrom). Set-up bit 7 picks the monochrome
// colour file instead of the colour one; bits 0-6 set up the printer (see setUpPrinter).
// Both folders hold a good "INST.DAT" and small text pages; they are made once per process.
#include <string>

#include "console/colour_file.hpp"
#include "fuzz/fuzz_desk.hpp"

namespace calc::fuzz {

namespace {

// Enough keys to fill the tape and visit every screen; one run stays short.
constexpr std::size_t MaxKeys = 1024;

// A page of the stated number of lines, with LF and CR LF line ends and a line past the end.
std::string page(std::string_view name, int lines, std::string_view oddLine = {}) {
    std::string bytes;
    for (int i = 1; i <= lines; ++i) {
        std::string line = std::string(name) + " line " + std::to_string(i);
        if (i == lines / 2 && !oddLine.empty()) line = oddLine;
        bytes += line + (i % 2 == 0 ? "\r\n" : "\n");
    }
    return bytes + "past the end\n";
}

struct DeskFolders {
    TempFolder colour{"calc-fuzz-keys"};
    TempFolder monochrome{"calc-fuzz-keys-mono"};

    DeskFolders() {
        // The chart page holds control codes and code page 437 glyphs, which it shows as told.
        const std::string chartOdd = "tab\there bell\a glyphs \xC9\xCD\xBB\x01\x1B moves \x1C\x1D\x1E\x1F end";
        for (const TempFolder* f : {&colour, &monochrome}) {
            writeNew(f->path(), "profasc", page("price", 20));
            writeNew(f->path(), "CHARTASC", page("chart", 24, chartOdd));
            writeNew(f->path(), "EVALASC", page("evaluate", 22));
        }
        writeNew(colour.path(), ColourFileName, colourFileBytes(colourMonitorSet));
        writeNew(monochrome.path(), ColourFileName, colourFileBytes(monochromeSet));
    }
};

}  // namespace

void keyStreamTarget(Input input) {
    static const DeskFolders folders;
    if (input.empty()) return;
    const std::uint8_t setUp = input[0];
    const auto& folder = (setUp & 0x80) != 0 ? folders.monochrome : folders.colour;
    const RunEnd end = runCalcmainWith(folder.path(), keysFrom(input.subspan(1), MaxKeys), setUp & 0x7F);
    // With a good colour file the handler's own writes cannot fail.
    expect(end != RunEnd::ErrorReport, "no errorReport with a good colour file");
}

}  // namespace calc::fuzz
