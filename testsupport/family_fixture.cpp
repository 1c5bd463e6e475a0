#include "testsupport/family_fixture.hpp"

#include <fstream>
#include <iterator>

#include "console/amount.hpp"
#include "console/file_path.hpp"

namespace calc {

int RecordingPrinter::beginPrintout() {
    if (failBegin != 0) return failBegin;
    ++begun;
    return 0;
}

int RecordingPrinter::send(std::uint8_t byte) {
    if (failWith != 0 && failAfter <= 0) return failWith;
    --failAfter;
    bytes.push_back(static_cast<char>(byte));
    return 0;
}

int RecordingPrinter::endPrintout() {
    if (failEnd != 0) return failEnd;
    ++printouts;
    return 0;
}

FamilyFixture::FamilyFixture(std::string_view script, const ColourSet& colours, const std::filesystem::path& folder)
    : hc(script), session(hc.console, printer, clock, files, folder.empty() ? std::string(".") : folder.string()) {
    auto f = [&](int i) { return static_cast<float>(colours[static_cast<std::size_t>(i)]); };
    session.palette = Palette{{f(0), f(1)}, {f(2), f(3)}, {f(4), f(5)}, {f(6), f(7)}};
    hc.console.setColours(colours[4], colours[5]);
    if (!folder.empty()) loadFolder(folder);
}

void FamilyFixture::loadFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (!entry.is_regular_file(ignored)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files.files[inFolder(folder.string(), entry.path().filename().string())] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
}

std::uint8_t FamilyFixture::normalAttr() const {
    return attrOf(roundToInteger(session.palette.normal.fg), roundToInteger(session.palette.normal.bg));
}

std::uint8_t FamilyFixture::highlightAttr() const {
    return attrOf(roundToInteger(session.palette.highlight.fg), roundToInteger(session.palette.highlight.bg));
}

}  // namespace calc
