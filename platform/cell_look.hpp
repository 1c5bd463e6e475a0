#pragma once
// How a cell's attribute byte and character look on a terminal with fewer means than the PC display.
#include <cstdint>

namespace calc {

// What the terminal offers for colours.
enum class ColourDepth { None, Eight, Sixteen };

// The terminal rendition of an attribute byte. Colours are the terminal's colour numbers
// (-1 on a terminal without colours).
struct CellLook {
    short foreground = -1;
    short background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool hidden = false;  // foreground and background look the same: draw a blank
    friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The terminal colour number of PC colour 0-15 (8-15 only exist on sixteen-colour terminals).
short terminalColour(int pcColour);

CellLook cellLook(std::uint8_t attr, ColourDepth depth);

// A character for terminals without Unicode: the line-drawing set letter (0 when none) and a
// plain ASCII look-alike for when the terminal has no line-drawing set either.
struct PlainGlyph {
    char lineDrawing = 0;
    char ascii = ' ';
    friend bool operator==(const PlainGlyph&, const PlainGlyph&) = default;
};

PlainGlyph plainGlyph(std::uint8_t code);

}  // namespace calc
