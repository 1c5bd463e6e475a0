// Drives the terminal alone for the end-to-end tests:
//   handover  shows a screen, waits for a key, hands the terminal over and execs "receive"
//   receive   notes whether it found the terminal's modes as a shell leaves them, shows that
//             on the handed-over screen, waits for a key and ends normally
//   crash     shows a screen, waits for a key and dies of an uncaught exception
//   glyphs    shows the 256 character codes, 64 to a row on rows 1-4, waits for a key and ends
//   scroll    shows "LINE 1".."LINE 24" and "STATUS" on row 25, then after each key rows 1-24
//             move up one row with the next line number on row 24; ends after three moves
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal.hpp"

namespace {

using calc::Cell;
using calc::ScreenBuffer;

constexpr std::uint8_t WhiteOnBlue = 0x1F;

void put(ScreenBuffer& screen, int row, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        screen.at(row, static_cast<int>(i) + 1) = Cell{static_cast<std::uint8_t>(text[i]), WhiteOnBlue};
    }
}

ScreenBuffer firstScreen() {
    ScreenBuffer screen;
    for (auto& cell : screen.cells) cell = Cell{' ', WhiteOnBlue};
    put(screen, 5, "FIRST PROGRAM");
    screen.cursorVisible = false;
    return screen;
}

bool shellModes() {
    termios modes{};
    return tcgetattr(STDIN_FILENO, &modes) == 0 && (modes.c_lflag & ECHO) != 0 && (modes.c_lflag & ICANON) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "handover") {
        calc::Terminal terminal;
        terminal.show(firstScreen());
        terminal.readKey(true);
        terminal.handOver();
        execl("/proc/self/exe", argv[0], "receive", static_cast<char*>(nullptr));
        return 127;
    }
    if (mode == "receive") {
        ScreenBuffer screen = firstScreen();
        put(screen, 7, "SECOND PROGRAM");
        put(screen, 8, shellModes() ? "MODES RESTORED" : "MODES LEFT RAW");
        calc::Terminal terminal;
        terminal.show(screen);
        terminal.readKey(true);
        terminal.restore();
        return 0;
    }
    if (mode == "crash") {
        calc::Terminal terminal;
        ScreenBuffer screen = firstScreen();
        put(screen, 5, "ABOUT TO CRASH");
        terminal.show(screen);
        terminal.readKey(true);
        throw std::runtime_error("crash on purpose");
    }
    if (mode == "scroll") {
        ScreenBuffer screen;
        for (int row = 1; row <= 24; ++row) put(screen, row, "LINE " + std::to_string(row));
        put(screen, 25, "STATUS");
        screen.cursorVisible = false;
        calc::Terminal terminal;
        for (int next = 25; next <= 28; ++next) {
            terminal.show(screen);
            terminal.readKey(true);
            for (int row = 1; row < 24; ++row) {
                for (int col = 1; col <= calc::Columns; ++col) screen.at(row, col) = screen.at(row + 1, col);
            }
            for (int col = 1; col <= calc::Columns; ++col) screen.at(24, col) = Cell{' ', 0x07};
            put(screen, 24, "LINE " + std::to_string(next));
        }
        return 0;
    }
    if (mode == "glyphs") {
        ScreenBuffer screen;
        for (int code = 0; code < 256; ++code) {
            screen.at(code / 64 + 1, code % 64 + 1) = Cell{static_cast<std::uint8_t>(code), 0x07};
        }
        screen.cursorVisible = false;
        calc::Terminal terminal;
        terminal.show(screen);
        terminal.readKey(true);
        return 0;
    }
    return 2;
}
