#include "platform/render.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <strings.h>

#include "console/cp437.hpp"

namespace calc {

bool utf8Locale() {
    const char* set = nl_langinfo(CODESET);
    return set != nullptr && (strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "UTF8") == 0);
}

namespace {

// The locale's bytes for the character when it can write it and it takes one column.
std::size_t encoded(wchar_t ch, std::array<char, 4>& into) {
    if (wcwidth(ch) != 1) return 0;
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(bytes, ch, &state);
    if (n == static_cast<std::size_t>(-1) || n > into.size()) return 0;
    std::memcpy(into.data(), bytes, n);
    return n;
}

ColourDepth colourDepth(const TerminalDescription& d) {
    if (!d.has(Cap::Setaf) || !d.has(Cap::Setab)) return ColourDepth::None;
    // Sixteen colours only where the terminal also takes every combination of them at once.
    if (d.colours >= 16 && d.pairs > 16 * 8 - 8) return ColourDepth::Sixteen;
    if (d.colours >= 8 && d.pairs >= 8 * 8) return ColourDepth::Eight;
    return ColourDepth::None;
}

bool plain(const CellLook& look) {
    return look.foreground < 0 && look.background < 0 && !look.bold && !look.blink && !look.reverse;
}

}  // namespace

void FrameBytes::add(std::string_view text) {
    if (text.size() > Room - length_) {
        overflowed_ = true;
        return;
    }
    std::memcpy(data_.data() + length_, text.data(), text.size());
    length_ += text.size();
}

void FrameBytes::addPadded(const TerminalDescription& d, std::string_view text) {
    if (!appendPadded(d, text, data_.data(), Room, length_)) overflowed_ = true;
}

void ScreenWriter::start(const TerminalDescription& described) {
    d_ = &described;
    depth_ = colourDepth(described);
    const bool unicode = utf8Locale();
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const auto wide = static_cast<wchar_t>(cp437ToUnicode(c));
        const PlainGlyph look = plainGlyph(c);
        Glyph& glyph = glyphs_[c];
        const auto letter = static_cast<unsigned char>(look.lineDrawing);
        if ((unicode || (code >= 32 && code < 127)) && (glyph.length = static_cast<std::uint8_t>(encoded(wide, glyph.bytes))) > 0) {
            continue;
        }
        if (letter != 0 && described.lineDrawing[letter] != 0) {
            glyph.bytes[0] = described.lineDrawing[letter];
            glyph.length = 1;
            glyph.lineDrawing = true;
        } else if ((glyph.length = static_cast<std::uint8_t>(encoded(wide, glyph.bytes))) == 0) {
            glyph.bytes[0] = look.ascii;
            glyph.length = 1;
        }
    }
    invalidate();
}

void ScreenWriter::setWindow(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    top_ = rows > Rows ? (rows - Rows) / 2 : 0;
    left_ = columns > Columns ? (columns - Columns) / 2 : 0;
    invalidate();
}

void ScreenWriter::invalidate() {
    valid_ = false;
    forgetModes();
}

void ScreenWriter::forgetModes() {
    pen_ = Pen{};
    cursorRow_ = cursorColumn_ = -1;
    cursorShown_ = -1;
}

void ScreenWriter::assumeShown(const ScreenBuffer& screen) {
    shown_.cells = screen.cells;
    valid_ = true;
    forgetModes();
}

void ScreenWriter::resetPen(FrameBytes& frame) {
    send(Cap::Sgr0, frame);
    pen_ = Pen{};
    pen_.known = true;
    // Most terminals leave the alternate set with their attributes; a few need it said.
    const std::string_view sgr0 = (*d_)[Cap::Sgr0];
    const std::string_view rmacs = (*d_)[Cap::Rmacs];
    pen_.lineDrawingKnown = !rmacs.empty() && sgr0.find(rmacs.substr(0, rmacs.find("$<"))) != std::string_view::npos;
}

// The whole window blank in the terminal's default colours, at once whatever its size. With
// back-colour erase a terminal would erase in the colours last set: they are put back first.
void ScreenWriter::erase(FrameBytes& frame) {
    resetPen(frame);
    send(Cap::Op, frame);
    if (d_->has(Cap::Clear)) {
        send(Cap::Clear, frame);
        cursorRow_ = cursorColumn_ = 0;
    } else {
        moveTo(0, 0, frame);
        send(Cap::Ed, frame);
    }
}

void ScreenWriter::setPen(const CellLook& look, bool lineDrawing, FrameBytes& frame) {
    const bool turnOff = !pen_.known || (pen_.look.bold && !look.bold) || (pen_.look.blink && !look.blink) ||
                         (pen_.look.reverse && !look.reverse);
    if (turnOff) resetPen(frame);
    if (look.bold && !pen_.look.bold) send(Cap::Bold, frame);
    if (look.blink && !pen_.look.blink) send(Cap::Blink, frame);
    if (look.reverse && !pen_.look.reverse) send(Cap::Rev, frame);
    if (depth_ != ColourDepth::None) {
        if (look.foreground != pen_.look.foreground) frame.add(d_->foreground[static_cast<std::size_t>(look.foreground)].data());
        if (look.background != pen_.look.background) frame.add(d_->background[static_cast<std::size_t>(look.background)].data());
    }
    if (lineDrawing != pen_.lineDrawing || !pen_.lineDrawingKnown) {
        if (lineDrawing || pen_.lineDrawing || !pen_.lineDrawingKnown) send(lineDrawing ? Cap::Smacs : Cap::Rmacs, frame);
        pen_.lineDrawing = lineDrawing;
        pen_.lineDrawingKnown = true;
    }
    pen_.look = look;
    pen_.known = true;
}

void ScreenWriter::moveTo(int row, int column, FrameBytes& frame) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    frame.addPadded(*d_, cursorAddress(*d_, row, column));
    cursorRow_ = row;
    cursorColumn_ = column;
}

void ScreenWriter::put(int row, int column, Cell cell, FrameBytes& frame) {
    const CellLook look = cellLook(cell.attr, depth_);
    const Glyph& glyph = look.hidden ? glyphs_[' '] : glyphs_[cell.ch];
    moveTo(row, column, frame);
    setPen(look, glyph.lineDrawing, frame);
    frame.add(std::string_view(glyph.bytes.data(), glyph.length));
    // In the last column the cursor waits to wrap, or has wrapped: where it is, is unknown.
    if (++cursorColumn_ >= columns_) cursorRow_ = cursorColumn_ = -1;
}

// The window's lower-right cell: written plainly, a terminal with automatic margins scrolls.
// Margins turned off for it, or the cell before it written there and pushed on by inserting the
// one that belongs there; a terminal that can do neither leaves it as it is.
void ScreenWriter::putCorner(Cell beforeLast, Cell last, FrameBytes& frame) {
    const int row = top_ + Rows - 1;
    const int column = left_ + Columns - 1;
    if (d_->has(Cap::Rmam) && d_->has(Cap::Smam)) {
        moveTo(row, column, frame);
        send(Cap::Rmam, frame);
        put(row, column, last, frame);
        send(Cap::Smam, frame);
    } else if ((d_->has(Cap::Smir) && d_->has(Cap::Rmir)) || d_->insertOne[0] != '\0') {
        put(row, column - 1, last, frame);
        moveTo(row, column - 1, frame);
        const CellLook look = cellLook(beforeLast.attr, depth_);
        const Glyph& glyph = look.hidden ? glyphs_[' '] : glyphs_[beforeLast.ch];
        setPen(look, glyph.lineDrawing, frame);
        const bool insertMode = d_->has(Cap::Smir) && d_->has(Cap::Rmir);
        frame.addPadded(*d_, insertMode ? (*d_)[Cap::Smir] : std::string_view(d_->insertOne.data()));
        frame.add(std::string_view(glyph.bytes.data(), glyph.length));
        if (insertMode) send(Cap::Rmir, frame);
    }
    cursorRow_ = cursorColumn_ = -1;
}

// A few unchanged cells between the cursor and the next cell to write: when they are in the
// pen's look, writing them again costs less than placing the cursor.
void ScreenWriter::rewriteUpTo(const ScreenBuffer& screen, int row, int column, FrameBytes& frame) {
    const int windowRow = top_ + row - 1;
    const int from = cursorColumn_ - left_ + 1;  // the cursor's column on the screen
    if (cursorRow_ != windowRow || from < 1 || from >= column || !pen_.known || !pen_.lineDrawingKnown) return;
    const std::size_t placing = cursorAddress(*d_, windowRow, left_ + column - 1).size();
    std::size_t rewriting = 0;
    for (int c = from; c < column; ++c) {
        const Cell cell = screen.at(row, c);
        const CellLook look = cellLook(cell.attr, depth_);
        const Glyph& glyph = look.hidden ? glyphs_[' '] : glyphs_[cell.ch];
        if (!(look == pen_.look) || glyph.lineDrawing != pen_.lineDrawing) return;
        rewriting += glyph.length;
        if (rewriting > placing) return;
    }
    for (int c = from; c < column; ++c) {
        const Cell cell = screen.at(row, c);
        const Glyph& glyph = cellLook(cell.attr, depth_).hidden ? glyphs_[' '] : glyphs_[cell.ch];
        frame.add(std::string_view(glyph.bytes.data(), glyph.length));
    }
    cursorColumn_ += column - from;
}

// How many blanks in one look start at the cell, when erasing them in that look (a terminal
// that erases in the colours set) costs less than writing them; 0 otherwise.
int ScreenWriter::blankRun(const ScreenBuffer& screen, int row, int column, bool corner) const {
    constexpr int Least = 12;
    if (!d_->backColourErase || !d_->has(Cap::Ech)) return 0;
    const Cell first = screen.at(row, column);
    const CellLook look = cellLook(first.attr, depth_);
    auto blank = [&](Cell cell) {
        const CellLook l = cellLook(cell.attr, depth_);
        const Glyph& glyph = l.hidden ? glyphs_[' '] : glyphs_[cell.ch];
        return l == look && !glyph.lineDrawing && glyph.length == 1 && glyph.bytes[0] == ' ';
    };
    // The window's last cell is left to putCorner.
    const int last = corner && row == Rows ? Columns - 1 : Columns;
    int n = 0;
    while (column + n <= last && blank(screen.at(row, column + n))) ++n;
    return n >= Least ? n : 0;
}

void ScreenWriter::eraseRun(int row, int column, int count, const CellLook& look, FrameBytes& frame) {
    moveTo(top_ + row - 1, left_ + column - 1, frame);
    setPen(look, pen_.lineDrawingKnown ? pen_.lineDrawing : false, frame);
    frame.addPadded(*d_, eraseCharacters(*d_, count));  // the cursor stays where it is
}

void ScreenWriter::setCursor(bool visible, FrameBytes& frame) {
    if (cursorShown_ == (visible ? 1 : 0)) return;
    send(visible ? Cap::Cnorm : Cap::Civis, frame);
    cursorShown_ = visible ? 1 : 0;
}

void ScreenWriter::write(const ScreenBuffer& screen, FrameBytes& frame) {
    const bool erased = !valid_;
    if (erased) erase(frame);
    // A cursor to be hidden goes first, so that the drawing is not seen; one to be shown
    // shows once it stands where it belongs.
    if (!screen.cursorVisible) setCursor(false, frame);
    const bool corner = top_ + Rows == rows_ && left_ + Columns == columns_;
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= Columns; ++c) {
            const Cell cell = screen.at(r, c);
            if (!erased && cell == shown_.at(r, c)) continue;
            if (erased) {
                const CellLook look = cellLook(cell.attr, depth_);
                const Glyph& glyph = look.hidden ? glyphs_[' '] : glyphs_[cell.ch];
                if (plain(look) && !glyph.lineDrawing && glyph.length == 1 && glyph.bytes[0] == ' ') continue;
            }
            if (corner && r == Rows && c == Columns) {
                putCorner(screen.at(r, c - 1), cell, frame);
            } else if (const int blanks = blankRun(screen, r, c, corner); blanks > 0) {
                eraseRun(r, c, blanks, cellLook(cell.attr, depth_), frame);
                c += blanks - 1;
            } else {
                if (!erased) rewriteUpTo(screen, r, c, frame);
                put(top_ + r - 1, left_ + c - 1, cell, frame);
            }
        }
    }
    shown_.cells = screen.cells;
    valid_ = true;
    moveTo(top_ + screen.row - 1, left_ + screen.col - 1, frame);
    if (screen.cursorVisible) setCursor(true, frame);
}

void ScreenWriter::writeTooSmall(FrameBytes& frame) {
    erase(frame);
    setCursor(false, frame);
    const std::string_view message = EnlargeMessage;
    if (rows_ > 0 && columns_ > 0) {
        moveTo(0, 0, frame);
        // Cut at the window's last column but one, so that nothing wraps or scrolls.
        frame.add(message.substr(0, std::min<std::size_t>(message.size(), static_cast<std::size_t>(columns_ - 1))));
    }
    valid_ = false;
    cursorRow_ = cursorColumn_ = -1;
}

void ScreenWriter::writeClear(FrameBytes& frame) {
    erase(frame);
    valid_ = false;
}

}  // namespace calc
