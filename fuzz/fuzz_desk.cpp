#include "fuzz/fuzz_desk.hpp"

#include <array>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "console/console.hpp"
#include "testsupport/headless.hpp"
#include "shell/dispatch.hpp"
#include "platform/system_files.hpp"

namespace calc::fuzz {

namespace {

// The byte format's own order of the keys without a character (the kept inputs depend on it).
constexpr std::array<std::uint8_t, 22> NamedScanCodes{
    59, 60, 61, 62, 63, 64, 65, 66, 67, 68, keys::F11, keys::F12,  // F1-F12
    keys::Home, keys::Up, keys::PgUp, keys::Left, keys::Right, keys::End,
    keys::Down, keys::PgDn, keys::Ins, keys::Del,
};
constexpr std::uint8_t FirstNamed = 0x80;
constexpr std::uint8_t WaitByte = FirstNamed + NamedScanCodes.size();

// Printed lines are plain characters ended by CR LF, at most 80 between two line ends.
void checkPrintout(std::string_view bytes) {
    std::size_t column = 0;
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            column = 0;
            continue;
        }
        expect(c >= 32 && c <= 126, "the printer gets plain characters and line ends only");
        expect(++column <= 80, "at most 80 characters on a printed line");
    }
}

}  // namespace

void writeNew(const std::filesystem::path& folder, std::string_view fileName, std::string_view bytes) {
    // A new file rather than a truncated one: ext4 flushes a file replaced by truncation to
    // the disk when it is closed, which would make every run wait for the disk.
    std::error_code ignored;
    std::filesystem::remove(folder / fileName, ignored);
    std::ofstream file(folder / fileName, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) throw std::runtime_error("cannot write " + (folder / fileName).string());
}

std::vector<KeySlot> keysFrom(Input bytes, std::size_t maxKeys) {
    std::vector<KeySlot> keys;
    keys.reserve(std::min(bytes.size(), maxKeys));
    for (std::size_t i = 0; i < bytes.size() && keys.size() < maxKeys; ++i) {
        const std::uint8_t b = bytes[i];
        if (b == 0) {
            if (++i == bytes.size()) break;
            keys.push_back({Key::extended(bytes[i])});
        } else if (b >= FirstNamed && b < WaitByte) {
            keys.push_back({Key::extended(NamedScanCodes[b - FirstNamed])});
        } else if (b == WaitByte) {
            keys.push_back({Key{}, true});
        } else {
            keys.push_back({Key::character(b)});
        }
    }
    return keys;
}

void setUpPrinter(RecordingPrinter& printer, std::uint8_t byte) {
    const int after = ((byte >> 3) & 0x0F) * 16;
    switch (byte & 7) {
    case 1: printer.failWith = err::OutOfPaper; printer.failAfter = after; break;
    case 2: printer.failWith = err::DeviceIoError; printer.failAfter = after; break;
    case 3: printer.failWith = err::DeviceTimeout; printer.failAfter = after; break;
    case 4: printer.failBegin = err::DeviceTimeout; break;
    case 5: printer.failBegin = err::OutOfPaper; break;
    case 6: printer.failEnd = err::DeviceIoError; break;
    default: break;  // ready
    }
}

RunEnd runCalcmainWith(const std::filesystem::path& folder, std::vector<KeySlot> keys, std::uint8_t printerByte) {
    TestDesk t({}, colourMonitorSet, folder);
    t.hc.device.type(keys);
    t.hc.device.checkEachShow([](const ScreenBuffer& screen) {
        expect(screen.row >= 1 && screen.row <= Rows && screen.col >= 1 && screen.col <= Columns,
               "the cursor stays inside the 25 rows and 80 columns");
    });
    setUpPrinter(t.printer, printerByte);

    RunEnd end = RunEnd::KeysUsedUp;
    try {
        end = calc::runCalcmain(t.desk) ? RunEnd::ErrorReport : RunEnd::Quit;
    } catch (const ScriptEnded&) {
    }
    checkPrintout(t.printer.bytes);
    if (end == RunEnd::Quit) {
        // QUIT clears the screen before the program ends.
        const ScreenBuffer& screen = t.hc.console.screen();
        bool blank = true;
        for (const Cell& cell : screen.cells) blank = blank && cell.ch == ' ';
        expect(blank && screen.row == 1 && screen.col == 1, "QUIT leaves a blank screen");
    }
    return end;
}

}  // namespace calc::fuzz
