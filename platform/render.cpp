#include "platform/render.hpp"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <langinfo.h>
#include <strings.h>

#include "console/cp437.hpp"

namespace calc {

namespace {

bool utf8Locale() {
    const char* set = nl_langinfo(CODESET);
    return set != nullptr && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "UTF8") == 0);
}

// Whether the locale can write the character and it takes one column.
bool showable(wchar_t ch) {
    if (wcwidth(ch) != 1) return false;
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, ch, &state) != static_cast<std::size_t>(-1);
}

ColourDepth colourDepth() {
    if (!has_colors() || start_color() == ERR) return ColourDepth::None;
    // Pairs are made as combinations turn up: sixteen colours need 120 besides pair 0 (the
    // invisible combinations borrow a visible one); eight need up to 64, and when the terminal
    // runs out (usually 63) the last combination met shows in the terminal's own colours.
    if (COLORS >= 16 && COLOR_PAIRS > 16 * 8 - 8) return ColourDepth::Sixteen;
    if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) return ColourDepth::Eight;
    return ColourDepth::None;
}

}  // namespace

void ScreenPainter::start() {
    depth_ = colourDepth();
    const bool unicode = utf8Locale();
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const auto wide = static_cast<wchar_t>(cp437ToUnicode(c));
        const PlainGlyph plain = plainGlyph(c);
        Glyph& glyph = glyphs_[c];
        if ((unicode || (code >= 32 && code < 127)) && showable(wide)) {
            glyph.ch = wide;
        } else if (plain.lineDrawing != 0 && (NCURSES_ACS(plain.lineDrawing) & A_ALTCHARSET) != 0) {
            glyph = Glyph{static_cast<wchar_t>(plain.lineDrawing), A_ALTCHARSET};
        } else if (showable(wide)) {
            glyph.ch = wide;
        } else {
            glyph.ch = static_cast<wchar_t>(plain.ascii);
        }
    }
    invalidate();
}

bool ScreenPainter::fits() const { return getmaxy(stdscr) >= Rows && getmaxx(stdscr) >= Columns; }

void ScreenPainter::invalidate() {
    valid_ = false;
    cursor_ = -1;  // set again too: the terminal may have had other users meanwhile
    clearok(curscr, TRUE);
}

// Centres the cells in the window. Around them pair 0 shows: in a larger window it stands for
// the terminal's default colours; in a window of 80x25, and behind the request for a larger
// one, for the colours chosen for it.
void ScreenPainter::placeInWindow() {
    const int rows = getmaxy(stdscr);
    const int columns = getmaxx(stdscr);
    top_ = rows > Rows ? (rows - Rows) / 2 : 0;
    left_ = columns > Columns ? (columns - Columns) / 2 : 0;
    if (depth_ == ColourDepth::None) return;
    const bool larger = fits() && (rows > Rows || columns > Columns);
    if (larger == margin_) return;
    forgetPairs();
    margin_ = larger && assume_default_colors(-1, -1) == OK;
    if (margin_) {
        plainColours_ = -1;
    } else {
        setPlainColours(chosenColours_);
    }
}

// The pairs are made anew after pair 0 changes: the library keeps its own index of the pairs
// by their colours, which a pair 0 changed under it leaves a stale entry in.
void ScreenPainter::forgetPairs() {
    reset_color_pairs();
    pairs_.fill(0);
    nextPair_ = 1;
}

void ScreenPainter::setPlainColours(int colours) {
    plainColours_ = -1;
    if (colours < 0) {
        assume_default_colors(-1, -1);
    } else if (assume_default_colors(colours / 8, colours % 8) == OK) {
        plainColours_ = colours;
    }
}

void ScreenPainter::assumeShown(const ScreenBuffer& screen) {
    placeInWindow();
    choosePlainColours(screen);
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= Columns; ++c) drawCell(r, c, screen.at(r, c));
    }
    overwrite(stdscr, curscr);  // what the terminal library takes to be on the terminal
    clearok(curscr, FALSE);
    clearok(newscr, FALSE);
    clearok(stdscr, FALSE);
    drawn_.cells = screen.cells;
    valid_ = true;
}

// The terminal library puts the terminal back to plain cells (pair 0, no attributes) after
// every frame, and each frame then sets its colours again. Giving pair 0 the colours most of
// the first screen is drawn in makes the common frame, such as one typed character in the
// screen's own colours, cost only that character.
void ScreenPainter::choosePlainColours(const ScreenBuffer& screen) {
    if (plainColoursChosen_ || depth_ == ColourDepth::None) return;
    plainColoursChosen_ = true;  // once, whatever this screen holds
    std::array<int, 16 * 8> count{};
    for (const Cell cell : screen.cells) {
        const CellLook look = cellLook(cell.attr, depth_);
        if (look.hidden || look.bold || look.blink || look.reverse) continue;
        ++count[static_cast<std::size_t>(look.foreground * 8 + look.background)];
    }
    const auto most = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
    if (count[static_cast<std::size_t>(most)] == 0) return;
    chosenColours_ = most;
    if (!margin_) setPlainColours(most);
}

short ScreenPainter::pairFor(short foreground, short background) {
    if (foreground * 8 + background == plainColours_) return 0;
    short& pair = pairs_[static_cast<std::size_t>(foreground * 8 + background)];
    if (pair == 0 && nextPair_ < COLOR_PAIRS && init_pair(nextPair_, foreground, background) == OK) pair = nextPair_++;
    return pair;
}

void ScreenPainter::drawCell(int row, int column, Cell cell, bool onErased) {
    const CellLook look = cellLook(cell.attr, depth_);
    const Glyph glyph = look.hidden ? Glyph{} : glyphs_[cell.ch];
    attr_t attrs = glyph.attrs;
    if (look.bold) attrs |= A_BOLD;
    if (look.blink) attrs |= A_BLINK;
    if (look.reverse) attrs |= A_REVERSE;
    const short pair = depth_ == ColourDepth::None ? 0 : pairFor(look.foreground, look.background);
    // An erased window already holds plain blanks in pair 0.
    if (onErased && glyph.ch == L' ' && attrs == A_NORMAL && pair == 0) return;
    const wchar_t text[2] = {glyph.ch, L'\0'};
    cchar_t shown;
    setcchar(&shown, text, attrs, pair, nullptr);
    mvwadd_wch(stdscr, top_ + row - 1, left_ + column - 1, &shown);
}

void ScreenPainter::paint(const ScreenBuffer& screen) {
    if (!valid_) placeInWindow();
    choosePlainColours(screen);
    if (!valid_) werase(stdscr);
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= Columns; ++c) {
            const Cell cell = screen.at(r, c);
            if (!valid_ || cell != drawn_.at(r, c)) drawCell(r, c, cell, !valid_);
        }
    }
    drawn_.cells = screen.cells;
    valid_ = true;
    if (!screen.cursorVisible) setCursor(0);
    wmove(stdscr, top_ + screen.row - 1, left_ + screen.col - 1);
}

void ScreenPainter::revealCursor(const ScreenBuffer& screen) {
    if (screen.cursorVisible) setCursor(1);
}

void ScreenPainter::paintTooSmall() {
    placeInWindow();
    werase(stdscr);
    mvwaddstr(stdscr, 0, 0, EnlargeMessage);
    setCursor(0);
    valid_ = false;
}

void ScreenPainter::setCursor(int visibility) {
    if (cursor_ == visibility) return;
    curs_set(visibility);
    cursor_ = visibility;
}

}  // namespace calc
