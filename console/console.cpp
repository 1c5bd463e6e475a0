/*
 * Keeps an 80-column screen in a ScreenBuffer and changes it only through put, which acts on
 * control codes and otherwise hands the byte to store to be written at the cursor in the current
 * attribute. Wrapping and scrolling all go through lineEnd, which scrolls rows 1-24 and leaves row
 * 25 alone. The device is used only to show the buffer before each key read, to sound the bell and
 * to drop type-ahead. readLine combines put, waitKey and backOverLastTyped to echo and edit one
 * line of input.
 */
#include "console/console.hpp"

#include <algorithm>

#include "console/error.hpp"

namespace calc {

namespace {
// Keys typed past this many characters are neither kept nor echoed.
constexpr std::size_t MaxTypedLength = 255;
}

void Console::setColours(std::optional<int> foreground, std::optional<int> background) {
    if (foreground) {
        // Attribute byte: bit 7 blink, bits 4-6 background, bits 0-3 foreground; foregrounds 16-31
        // set blink and keep their low four bits, so 19 gives 0x80 | 3.
        if (*foreground < 0 || *foreground > 31) raiseError(err::IllegalFunctionCall);
        const auto blink = *foreground >= 16 ? 0x80 : 0;
        screen_.attr = static_cast<std::uint8_t>((screen_.attr & 0x70) | blink | (*foreground & 0x0F));
    }
    // A valid foreground has already been stored by now, so a bad background still leaves the new
    // foreground in place.
    if (background) {
        if (*background < 0 || *background > 15) raiseError(err::IllegalFunctionCall);
        // Only the low three bits of the background survive, so 9 becomes 1; the 0x8F mask keeps
        // blink and foreground.
        screen_.attr = static_cast<std::uint8_t>((screen_.attr & 0x8F) | ((*background & 0x07) << 4));
    }
}

void Console::placeCursor(int row, int column) {
    // The check comes before any change, so a rejected position leaves the cursor where it was.
    if (row < 1 || row > Rows || column < 1 || column > Columns) raiseError(err::IllegalFunctionCall);
    screen_.row = row;
    screen_.col = column;
    screen_.cursorVisible = false;
}

void Console::writeText(std::string_view text, LineEnd end) {
    // Fit rule: text that would run past column 80 starts on a new row first; at column 72 ten
    // characters need 71 + 10 = 81 and move down, at column 71 they need 80 and stay. Control
    // codes count toward the length, and text longer than 80 still wraps cell by cell in store.
    if (static_cast<std::size_t>(screen_.col - 1) + text.size() > Columns) lineEnd();
    for (char c : text) put(static_cast<std::uint8_t>(c));
    if (end == LineEnd::Yes) lineEnd();
}

void Console::lineEnd() {
    screen_.col = 1;
    // From row 25 this also lands on row 24 and scrolls, so row 25 is never scrolled and the
    // cursor leaves it.
    if (screen_.row < 24) {
        ++screen_.row;
        return;
    }
    screen_.row = 24;
    scrollUp();
}

void Console::scrollUp() {
    auto& cells = screen_.cells;
    // Rows 2-24 move up one row; row 25 is outside both ranges and keeps its content.
    std::copy(cells.begin() + Columns, cells.begin() + 24 * Columns, cells.begin());
    std::fill(cells.begin() + 23 * Columns, cells.begin() + 24 * Columns, Cell{' ', screen_.attr});
}

void Console::clearScreen() {
    screen_.cells.fill(Cell{' ', screen_.attr});
    screen_.row = 1;
    screen_.col = 1;
}

// Stores one glyph at the cursor and wraps after column 80.
void Console::store(std::uint8_t ch) {
    screen_.at(screen_.row, screen_.col) = Cell{ch, screen_.attr};
    // A glyph in column 80 ends the row at once, so filling column 80 of row 24 scrolls.
    if (screen_.col == Columns)
        lineEnd();
    else
        ++screen_.col;
}

// Stores blanks up to the next column of the form 8k + 1; from column 4 it fills 4-8 and stops at
// 9. The do-while always stores at least one blank, so column 9 goes on to 17.
void Console::tab() {
    do {
        const int row = screen_.row;
        store(' ');
        // A blank stored in column 80 wraps the row, and the tab stops there rather than
        // continuing on the next row.
        if (screen_.row != row || screen_.col == 1) return;
    } while ((screen_.col - 1) % 8 != 0);
}

void Console::put(std::uint8_t ch) {
    auto& s = screen_;
    // Only the codes listed act; every other byte, including 1, 27 and 127, is stored as a glyph.
    switch (ch) {
    case 7: soundBell(); return;
    case 9: tab(); return;
    case 10:
    case 13: lineEnd(); return;
    // Homes the cursor without clearing anything.
    case 11: s.row = 1; s.col = 1; return;
    case 12: clearScreen(); return;
    case 28:  // right
        if (s.col < Columns) ++s.col;
        else if (s.row < 24) { s.col = 1; ++s.row; }
        return;
    case 29:  // left
        if (s.col > 1) --s.col;
        else if (s.row > 1) { s.col = Columns; --s.row; }
        return;
    // Up and down stay within rows 1-24: up from row 25 reaches 24, while down never enters row
    // 25.
    case 30:  // up
        if (s.row > 1) --s.row;
        return;
    case 31:  // down
        if (s.row < 24) ++s.row;
        return;
    default: store(ch); return;
    }
}

std::string Console::pollKey() {
    // The display is refreshed before every key read, so the user sees all output written so far.
    device_.show(screen_);
    auto key = device_.readKey(false);
    return key ? key->text() : std::string{};
}

Key Console::waitKey() {
    device_.show(screen_);
    // Relies on a waiting readKey returning a key; the headless device throws instead when it has
    // none left.
    return *device_.readKey(true);
}

// Blanks the last typed character's cell and moves the cursor back onto it.
void Console::backOverLastTyped() {
    // Follows the same path as the left-arrow code; at row 1, column 1 the cursor stays and that
    // cell is blanked.
    auto& s = screen_;
    if (s.col > 1) {
        --s.col;
    } else if (s.row > 1) {
        s.col = Columns;
        --s.row;
    }
    s.at(s.row, s.col) = Cell{' ', s.attr};
}

std::string Console::readLine(std::string_view prompt, bool questionMark) {
    // The prompt goes through put and not writeText, so it skips the fit rule and wraps wherever
    // it runs out of room.
    for (char c : prompt) put(static_cast<std::uint8_t>(c));
    if (questionMark) {
        put('?');
        put(' ');
    }
    const bool wasVisible = screen_.cursorVisible;
    screen_.cursorVisible = true;
    std::string typed;
    for (;;) {
        const Key key = waitKey();
        // Only plain printable keys 32-126 are kept; every key not matched below, such as arrows
        // other than Left, or Tab and function keys, is ignored.
        if (!key.isExtended() && key.code >= 32 && key.code <= 126) {
            if (typed.size() < MaxTypedLength) {
                typed.push_back(static_cast<char>(key.code));
                put(key.code);
            }
        } else if (key.code == keys::Backspace || key == Key::extended(keys::Left)) {
            if (!typed.empty()) {
                typed.pop_back();
                backOverLastTyped();
            }
        } else if (key.code == keys::Esc) {
            for (; !typed.empty(); typed.pop_back()) backOverLastTyped();
        } else if (key.code == keys::Enter) {
            break;
        }
    }
    // Skipped when waitKey throws, so the cursor then stays visible.
    screen_.cursorVisible = wasVisible;
    lineEnd();
    return typed;
}

}  // namespace calc
