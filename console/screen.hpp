#pragma once
// The text display: 25 rows of 80 cells, each a code page 437 code and an attribute byte.
#include <array>
#include <cstdint>

namespace calc {

inline constexpr int Rows = 25;
inline constexpr int Columns = 80;

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 7;  // bits 0-3 foreground, 4-6 background, 7 blink
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct ScreenBuffer {
    std::array<Cell, Rows * Columns> cells{};
    int row = 1;  // cursor, 1-based
    int col = 1;
    bool cursorVisible = true;
    std::uint8_t attr = 7;  // the colours in force

    Cell& at(int r, int c) { return cells[static_cast<std::size_t>((r - 1) * Columns + (c - 1))]; }
    const Cell& at(int r, int c) const { return cells[static_cast<std::size_t>((r - 1) * Columns + (c - 1))]; }
};

inline int foregroundOf(std::uint8_t attr) { return attr & 0x0F; }
inline int backgroundOf(std::uint8_t attr) { return (attr >> 4) & 0x07; }
inline bool blinks(std::uint8_t attr) { return (attr & 0x80) != 0; }

}  // namespace calc
