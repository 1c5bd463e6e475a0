#pragma once
// The console model: every screen of both programs is written with these operations.
// It knows nothing of terminals; a ConsoleDevice shows the cells and supplies the keys.
#include <optional>
#include <string>
#include <string_view>

#include "console/device.hpp"
#include "console/key.hpp"
#include "console/screen.hpp"

namespace calc {

enum class LineEnd { Yes, No };

class Console {
public:
    explicit Console(ConsoleDevice& device) : device_(device) {}
    // A console that starts with the given content, colours and cursor (the launcher's hand-over).
    Console(ConsoleDevice& device, const ScreenBuffer& start) : device_(device), screen_(start) {}

    // Raises 5 when a number is out of range; an omitted one keeps its value.
    void setColours(std::optional<int> foreground, std::optional<int> background);
    // Raises 5 when the cell is off the screen; always hides the cursor.
    void placeCursor(int row, int column);
    void writeText(std::string_view text, LineEnd end = LineEnd::Yes);
    void lineEnd();
    void clearScreen();
    void hideKeyLegend() {}
    // "" when no key is waiting, else one character or character 0 and a scan code.
    std::string pollKey();
    // Blocks until a key arrives and takes it (what a loop on pollKey amounts to).
    Key waitKey();
    void discardTypeAhead() { device_.discardTypeAhead(); }
    void soundBell() { device_.bell(); }
    std::string readLine(std::string_view prompt, bool questionMark = false);

    const ScreenBuffer& screen() const { return screen_; }
    ConsoleDevice& device() { return device_; }

private:
    void put(std::uint8_t ch);
    void store(std::uint8_t ch);
    void scrollUp();
    void tab();
    void backOverLastTyped();

    ConsoleDevice& device_;
    ScreenBuffer screen_;
};

}  // namespace calc
