/*
 * Checks the frame routines on a cleared headless screen in normal colours: the exact glyph at
 * each frame cell, that drawing the dividers twice gives the same screen, what clearTapeArea
 * leaves in place and in which colours, and that blanking rows 23 and 24 changes only their
 * blanked columns and no other row.
 */
#include "desk/frames.hpp"

#include <gtest/gtest.h>

#include "testsupport/family_fixture.hpp"

namespace calc {
namespace {

// The colour monitor's pairs: notice 0 on 9, highlight 4 on 7, normal 15 on 9.
class FramesTest : public ::testing::Test, public SessionFixture<> {
protected:
    FramesTest() {
        // Normal colours are set before clearing, and the checks at row 1 column 56 expect the
        // normal pair.
        session.setNormal();
        hc.console.clearScreen();
    }
};

TEST_F(FramesTest, TapeFrameDrawsSidesAndBottomRuleWithoutScrolling) {
    drawTapeFrame(session);
    for (int r = 1; r <= 21; ++r) {
        EXPECT_EQ(hc.text(r, 1, 1), "│") << r;
        EXPECT_EQ(hc.text(r, 80, 1), "│") << r;
        EXPECT_EQ(hc.text(r, 2, 78), std::string(78, ' ')) << r;
    }
    std::string rule = "└";
    for (int i = 0; i < 78; ++i) rule += "─";
    EXPECT_EQ(hc.row(22), rule + "┘");
    // Row 23 is still blank, so drawing the rule moved nothing up.
    EXPECT_EQ(hc.row(23), std::string(80, ' '));
}

TEST_F(FramesTest, DividersAreIdempotentAndClearTapeAreaRemovesThem) {
    drawTapeFrame(session);
    drawFirstDivider(session);
    drawSecondDivider(session);
    // A snapshot of the whole screen, compared after the second drawing.
    const std::string once = hc.dump();
    drawFirstDivider(session);
    drawSecondDivider(session);
    EXPECT_EQ(hc.dump(), once);
    for (int r = 2; r <= 21; ++r) {
        EXPECT_EQ(hc.text(r, 21, 1), "│") << r;
        EXPECT_EQ(hc.text(r, 41, 1), "│") << r;
    }
    EXPECT_EQ(hc.text(22, 21, 1), "┴");
    EXPECT_EQ(hc.text(22, 41, 1), "┴");
    // The dividers start at row 2, so row 1 is untouched.
    EXPECT_EQ(hc.text(1, 21, 1), " ");

    // Columns 65-69 lie beyond column 61, where clearTapeArea's blanking ends, so "PANEL" must
    // survive.
    session.writeAt(5, 65, "PANEL", LineEnd::No);
    clearTapeArea(session);
    for (int r = 2; r <= 21; ++r) EXPECT_EQ(hc.text(r, 2, 60), std::string(60, ' ')) << r;
    EXPECT_EQ(hc.text(22, 21, 1), "─");
    EXPECT_EQ(hc.text(22, 41, 1), "─");
    EXPECT_EQ(hc.text(22, 1, 1), "└");
    EXPECT_EQ(hc.text(22, 80, 1), "┘");
    EXPECT_EQ(hc.text(5, 65, 5), "PANEL");
    // The highlight spans columns 27 to 55, column 56 is normal, and the colours in force end up
    // normal.
    EXPECT_EQ(hc.attr(1, 27), attrOf(4, 7));
    EXPECT_EQ(hc.attr(1, 55), attrOf(4, 7));
    EXPECT_EQ(hc.attr(1, 56), attrOf(15, 9));
    EXPECT_EQ(hc.console.screen().attr, attrOf(15, 9));
}

TEST_F(FramesTest, MessageAndHintRowsBlankWithoutScrolling) {
    // 79 characters with LineEnd::No keep column 80 blank and stop the last row from scrolling.
    for (int r = 1; r <= 25; ++r) session.writeAt(r, 1, std::string(79, 'x'), LineEnd::No);
    clearMessageRow(session);
    clearHintRow(session);
    EXPECT_EQ(hc.row(23), "x" + std::string(78, ' ') + " ");
    // Column 1 and columns 78-79 keep their x; the 76 blanks cover columns 2-77.
    EXPECT_EQ(hc.row(24), "x" + std::string(76, ' ') + "xx ");
    EXPECT_EQ(hc.row(1), std::string(79, 'x') + " ");
    EXPECT_EQ(hc.row(25), std::string(79, 'x') + " ");
}

}  // namespace
}  // namespace calc
