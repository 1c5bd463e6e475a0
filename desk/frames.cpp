/*
 * Draws and erases the single-line frame by writing glyphs through Session::writeAt at fixed
 * cells. drawTapeFrame gives the sides on rows 1-21 and the rule with its corners on row 22. The
 * dividers add columns 21 and 41 with junctions into the rule, and restoreBottomRule and
 * clearTapeArea take them out again.
 */
#include "desk/frames.hpp"

#include "console/cp437.hpp"

namespace calc {

namespace {

const std::string BottomRule(78, glyph::Horizontal);

void column(Session& s, int firstRow, int lastRow, int col) {
    // One writeAt per row, so the column never depends on where the cursor is left.
    for (int r = firstRow; r <= lastRow; ++r) s.writeAt(r, col, std::string(1, glyph::Vertical));
}

}  // namespace

void drawTapeFrame(Session& s) {
    for (int r = 1; r <= 21; ++r) {
        s.writeAt(r, 1, std::string(1, glyph::Vertical));
        s.writeAt(r, 80, std::string(1, glyph::Vertical));
    }
    s.writeAt(22, 1, std::string(1, glyph::BottomLeft));
    s.writeAt(22, 80, std::string(1, glyph::BottomRight));
    s.console.placeCursor(22, 2);
    // The rule runs one glyph at a time with LineEnd::No from column 2 to column 79, between the
    // corners already drawn.
    for (int i = 0; i < 78; ++i) s.console.writeText(std::string(1, glyph::Horizontal), LineEnd::No);
}

void drawFirstDivider(Session& s) {
    column(s, 2, 20, 21);
    s.writeAt(22, 21, std::string(1, glyph::JunctionUp));
    // column() stops at row 20 here, so row 21 is written separately; drawSecondDivider covers
    // rows 2-21 in one call.
    s.writeAt(21, 21, std::string(1, glyph::Vertical));
}

void drawSecondDivider(Session& s) {
    column(s, 2, 21, 41);
    s.writeAt(22, 41, std::string(1, glyph::JunctionUp));
}

void restoreBottomRule(Session& s) {
    s.writeAt(22, 21, " ");
    s.writeAt(22, 41, " ");
    // The 78-glyph rule covers columns 2-79, so the junction cells at 21 and 41 come back as rule
    // glyphs.
    s.writeAt(22, 2, BottomRule, LineEnd::No);
}

void clearMessageRow(Session& s) { s.writeAt(23, 2, std::string(78, ' ')); }

// 76 blanks reach only column 77, so columns 78 and 79 of the hint row keep what they held.
void clearHintRow(Session& s) { s.writeAt(24, 2, std::string(76, ' '), LineEnd::No); }

void clearTapeArea(Session& s) {
    s.console.placeCursor(1, 27);
    s.setHighlight();
    // 29 highlighted blanks fill columns 27-55 of row 1.
    s.console.writeText(std::string(29, ' '));
    s.setNormal();
    // Normal colours are restored first. Columns 2-61 cover both dividers and leave anything to
    // their right alone.
    for (int r = 2; r <= 21; ++r) s.writeAt(r, 2, std::string(60, ' '));
    restoreBottomRule(s);
}


}  // namespace calc
