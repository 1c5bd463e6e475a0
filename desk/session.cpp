/*
 * Session's drawing and reading helpers, each placing the console cursor before it writes or
 * reads; colour numbers are rounded from float before reaching the console.
 */
#include "desk/session.hpp"

#include "console/amount.hpp"

namespace calc {

void Session::setPair(const ColourPair& pair) {
    const int fg = roundToInteger(pair.fg);
    const int bg = roundToInteger(pair.bg);
    console.setColours(fg, bg);
}

void Session::writeAt(int row, int column, std::string_view text, LineEnd end) {
    console.placeCursor(row, column);
    console.writeText(text, end);
}

void Session::writeHighlighted(int row, int column, std::string_view text, LineEnd end) {
    console.placeCursor(row, column);
    setHighlight();
    console.writeText(text, end);
    // Afterwards the normal pair is set, not whatever pair was in force before the call.
    setNormal();
}

std::string Session::readAt(int row, int column, std::string_view prompt) {
    console.placeCursor(row, column);
    return console.readLine(prompt);
}

}  // namespace calc
