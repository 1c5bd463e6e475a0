/*
 * Builds the session's colour pairs at start-up. startUp fills eight numbers with NaN, reads the
 * colour file over them, and then passes them to paletteFrom. paletteFrom keeps each finite number
 * whose rounded value fits its range: 0-31 at even indexes and 0-15 at odd ones. Any other number
 * takes colourMonitorSet's value at that index.
 */
#include "shell/start_up.hpp"

#include <cmath>
#include <limits>

#include "console/colour_file.hpp"
#include "console/file_path.hpp"

namespace calc {

namespace {

// A colour number as setColours will take it: rounded ties-to-even, within its range.
bool isColourNumber(float value, int highest) {
    if (!std::isfinite(value)) return false;
    // Rounds ties to even, so a background of 15.5 becomes 16 and falls back.
    const float rounded = std::rint(value);
    return rounded >= 0 && rounded <= static_cast<float>(highest);
}

}  // namespace

Palette paletteFrom(const std::array<float, 8>& numbers) {
    std::array<float, 8> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        const bool foreground = i % 2 == 0;
        v[i] = isColourNumber(numbers[i], foreground ? 31 : 15) ? numbers[i] : static_cast<float>(colourMonitorSet[i]);
    }
    return Palette{{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
}

Screen startUp(Desk& desk) {
    std::array<float, 8> numbers;
    // NaN marks a number the file never gave, so a short file still gets defaults.
    numbers.fill(std::numeric_limits<float>::quiet_NaN());
    try {
        const auto file = desk.session.files.openForReading(inFolder(desk.session.folder, ColourFileName));
        readColourNumbers(*file, numbers);
    } catch (...) {
        // The pairs are set from whatever was read before the error goes on to the caller.
        desk.session.palette = paletteFrom(numbers);
        throw;
    }
    desk.session.palette = paletteFrom(numbers);
    return Screen::ResetScreenAndMainMenu;
}

}  // namespace calc
