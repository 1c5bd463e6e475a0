// The colour file reader on arbitrary file bytes, then calcmain starting up with that file.
//
// Input: one set-up byte, then the file's bytes. Set-up bit 0 instead makes a file of eight
// colour numbers from the bytes, one byte pair per number (the number, and how it is
// written and separated from the next), which the reader must give back; with bit 2 the
// file is written as the launcher writes it. Bit 1 then starts calcmain with the file and
// quits from the main menu.
#include <cmath>
#include <limits>

#include "console/colour_file.hpp"
#include "console/error.hpp"
#include "console/number.hpp"
#include "fuzz/fuzz_desk.hpp"
#include "platform/system_files.hpp"
#include "console/file_path.hpp"

namespace calc::fuzz {

namespace {

constexpr float NotRead = std::numeric_limits<float>::quiet_NaN();

// What may stand after a number of a file edited by hand: one line end, blanks, a comma.
constexpr std::string_view Separators[] = {
    "\r\n", " ", ",", "\n", " \r\n", " , ", "\n\r", "  \t\r\n\n", ", ", "\r\n\n",
};

// The number as a file may hold it: as the launcher writes it, bare, or in other forms
// numericValue reads as the same number.
std::string numberText(int n, int how) {
    const std::string digits = std::to_string(n);
    switch (how) {
    case 0: return plainNumberText(n);
    case 1: return "0" + digits;
    case 2: return "+" + digits;
    case 3: return digits + ".0";
    case 4: return digits + "e0";
    case 5: return "&H" + std::to_string(n / 16) + "0123456789ABCDEF"[n % 16];
    case 6: return "  " + digits;
    default: return digits;
    }
}

// Any key for the handler after a bad file, then the main menu's QUIT.
std::vector<KeySlot> quitKeys() {
    const std::uint8_t keys[] = {13, '5', 13};
    return keysFrom(keys, 16);
}

}  // namespace

void colourFileTarget(Input input) {
    static const TempFolder folder("calc-fuzz-colour");
    if (input.empty()) return;
    const std::uint8_t setUp = input[0];
    const Input bytes = input.subspan(1);

    ColourSet written{};
    const bool made = (setUp & 1) != 0;
    if (made) {
        std::string file;
        for (std::size_t i = 0; i < written.size(); ++i) {
            const std::uint8_t number = 2 * i < bytes.size() ? bytes[2 * i] : 0;
            const std::uint8_t how = 2 * i + 1 < bytes.size() ? bytes[2 * i + 1] : 0;
            written[i] = number % (i % 2 == 0 ? 32 : 16);
            file += numberText(written[i], how % 8) + std::string(Separators[how / 8 % std::size(Separators)]);
        }
        writeNew(folder.path(), ColourFileName, (setUp & 4) != 0 ? colourFileBytes(written) : file);
    } else {
        writeNew(folder.path(), ColourFileName,
                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    std::array<float, 8> values;
    values.fill(NotRead);
    std::size_t read = values.size();
    try {
        SystemFiles files;
        readColourNumbers(*files.openForReading(inFolder(folder.path().string(), ColourFileName)), values);
    } catch (const RaisedError& e) {
        expect(e.code() == err::InputPastEnd, "a file that is there can only end early");
        read = 0;
        while (read < values.size() && !std::isnan(values[read])) ++read;
        expect(read < values.size(), "the read that ends early leaves its number unread");
    }
    // The numbers read come first and are numbers (a float may overflow to infinity); the
    // others keep what they were.
    for (std::size_t i = 0; i < values.size(); ++i)
        expect(i < read ? !std::isnan(values[i]) : std::isnan(values[i]), "numbers read first, the rest untouched");
    if (made) {
        expect(read == values.size(), "a file of eight numbers gives eight numbers");
        for (std::size_t i = 0; i < values.size(); ++i)
            expect(values[i] == static_cast<float>(written[i]), "the reader gives back the numbers of the file");
    }

    if ((setUp & 2) != 0) runCalcmainWith(folder.path(), quitKeys(), 0);
}

}  // namespace calc::fuzz
