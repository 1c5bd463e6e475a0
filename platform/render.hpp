#pragma once
// The screen writer: keeps the 80x25 cells the terminal shows and writes only the cells that
// differ, through the strings of the terminal's description, into one frame's bytes. In a larger
// window the cells stand centred and the margin around them is blank in the terminal's own
// default colours. Nothing here grows with the window or takes memory once started.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/screen.hpp"
#include "platform/cell_look.hpp"
#include "platform/terminal_description.hpp"

namespace calc {

inline constexpr const char* EnlargeMessage = "Please enlarge the window to at least 80x25";

// Whether the locale writes UTF-8: the frames' lines are then written as characters, and the
// keyboard is read as UTF-8.
bool utf8Locale();

// One frame's bytes, sent in one write.
class FrameBytes {
public:
    FrameBytes() {}  // NOLINT: user-provided, so that data_ is not zeroed
    // Enough for a frame that sets every attribute and colour of every cell one by one.
    static constexpr std::size_t Room = 256 * 1024;

    void add(std::string_view text);
    // Text of the description: its padding marks become pad characters where the line needs them.
    void addPadded(const TerminalDescription& d, std::string_view text);
    void clear() { length_ = 0; overflowed_ = false; }
    std::string_view bytes() const { return {data_.data(), length_}; }
    bool empty() const { return length_ == 0; }
    // Whether something did not fit: the frame is then not what the terminal should show.
    bool overflowed() const { return overflowed_; }

private:
    // Left uninitialised: only the pages a frame reaches are ever touched, and count as memory.
    std::array<char, Room> data_;
    std::size_t length_ = 0;
    bool overflowed_ = false;
};

class ScreenWriter {
public:
    // Chooses colours and glyphs for the terminal (the locale's character set decides the
    // glyphs); the description must stay where it is while the writer is used.
    void start(const TerminalDescription& described);
    void setWindow(int rows, int columns);
    // Whether the window has room for the 80x25 cells.
    bool fits() const { return rows_ >= Rows && columns_ >= Columns; }
    // Adds to frame what makes the terminal show the screen: only the cells that differ from
    // the last frame, unless the terminal's screen is unknown (then it is cleared first).
    void write(const ScreenBuffer& screen, FrameBytes& frame);
    // Replaces everything by the request for a larger window.
    void writeTooSmall(FrameBytes& frame);
    // Clears the whole window in its default colours (for a terminal without an alternate
    // screen, whose screen the program leaves clear at its end).
    void writeClear(FrameBytes& frame);
    // Places the cursor at the start of the window's last row, where the shell goes on.
    void writeLeaving(FrameBytes& frame) { moveTo(rows_ > 0 ? rows_ - 1 : 0, 0, frame); }
    // The terminal's screen, attributes and cursor are unknown: the next frame clears and
    // draws every cell.
    void invalidate();
    // The attributes and cursor the terminal is in are unknown (another program had it), the
    // cells still as drawn.
    void forgetModes();
    // The terminal already shows these cells (a screen handed over by the program before):
    // the next frame sends only what differs and clears nothing.
    void assumeShown(const ScreenBuffer& screen);

private:
    struct Glyph {
        std::array<char, 4> bytes{};
        std::uint8_t length = 0;
        bool lineDrawing = false;  // a character of the alternate set
    };
    struct Pen {
        CellLook look{};
        bool known = false;
        bool lineDrawing = false;
        bool lineDrawingKnown = false;
    };
    void erase(FrameBytes& frame);
    void resetPen(FrameBytes& frame);
    void setPen(const CellLook& look, bool lineDrawing, FrameBytes& frame);
    void moveTo(int row, int column, FrameBytes& frame);
    void put(int row, int column, Cell cell, FrameBytes& frame);
    void putCorner(Cell beforeLast, Cell last, FrameBytes& frame);
    int blankRun(const ScreenBuffer& screen, int row, int column, bool corner) const;
    void eraseRun(int row, int column, int count, const CellLook& look, FrameBytes& frame);
    void rewriteUpTo(const ScreenBuffer& screen, int row, int column, FrameBytes& frame);
    void setCursor(bool visible, FrameBytes& frame);
    void send(Cap cap, FrameBytes& frame) { frame.addPadded(*d_, (*d_)[cap]); }

    const TerminalDescription* d_ = nullptr;
    ColourDepth depth_ = ColourDepth::None;
    std::array<Glyph, 256> glyphs_{};
    int rows_ = 0;
    int columns_ = 0;
    int top_ = 0;  // rows above the cells
    int left_ = 0;  // columns left of the cells
    ScreenBuffer shown_{};
    bool valid_ = false;
    Pen pen_{};
    int cursorRow_ = -1;  // where the terminal's cursor is, in the window; -1 unknown
    int cursorColumn_ = -1;
    int cursorShown_ = -1;  // 1 shown, 0 hidden, -1 unknown
};

}  // namespace calc
