#pragma once
// Draws the 80x25 cells into the terminal library's screen, sending only what changed. In a
// larger window the cells stand centred and the margin around them is blank in the terminal's
// own default colours.
#include <array>
#include <cstdint>

#include <curses.h>

#include "console/screen.hpp"
#include "platform/cell_look.hpp"

namespace calc {

inline constexpr const char* EnlargeMessage = "Please enlarge the window to at least 80x25";

class ScreenPainter {
public:
    // Chooses colours and glyphs for the terminal; call once the terminal library is started.
    void start();
    // Whether the window has room for the 80x25 cells.
    bool fits() const;
    // Draws the cells that differ from the last drawn ones and places the cursor (no refresh).
    // A cursor to be hidden goes at once; one to be shown waits for revealCursor after the refresh.
    void paint(const ScreenBuffer& screen);
    void revealCursor(const ScreenBuffer& screen);
    // Replaces everything by the request for a larger window (no refresh).
    void paintTooSmall();
    // Makes the next paint draw every cell again, on a cleared window, and set the cursor again.
    void invalidate();
    // The terminal already shows these cells (a screen handed over by the program before):
    // the next paint sends only what differs and clears nothing.
    void assumeShown(const ScreenBuffer& screen);

private:
    struct Glyph {
        wchar_t ch = L' ';
        attr_t attrs = A_NORMAL;
    };
    // onErased: the window was just erased, so plain blanks need no drawing.
    void drawCell(int row, int column, Cell cell, bool onErased = false);
    void choosePlainColours(const ScreenBuffer& screen);
    void placeInWindow();
    void setPlainColours(int colours);
    void forgetPairs();
    short pairFor(short foreground, short background);
    void setCursor(int visibility);

    ColourDepth depth_ = ColourDepth::None;
    std::array<Glyph, 256> glyphs_{};
    std::array<short, 16 * 8> pairs_{};  // by terminal colours; 0 = not made yet
    int plainColours_ = -1;  // the colours pair 0 stands for, if any (index as in pairs_)
    int chosenColours_ = -1;  // the colours chosen for pair 0 while no margin shows
    bool plainColoursChosen_ = false;
    bool margin_ = false;  // pair 0 is the terminal's defaults, for the margin of a larger window
    int top_ = 0;  // rows above the cells
    int left_ = 0;  // columns left of the cells
    short nextPair_ = 1;
    ScreenBuffer drawn_{};
    bool valid_ = false;
    int cursor_ = -1;  // the cursor visibility last set
};

}  // namespace calc
