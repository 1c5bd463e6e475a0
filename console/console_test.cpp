/*
 * Exercises the console model on HeadlessConsole, which types a key script and reads the cells
 * back. Table-driven tests cover writeText's fit rule, wrapping, line ends and scrolling, and
 * readLine's editing keys; the remaining tests cover colours, cursor placement, control codes,
 * clearing, key polling, type-ahead and one whole-screen dump. "TOP" written at row 1 is the
 * scroll detector, since any scroll pushes it off the screen.
 */
#include "console/console.hpp"

#include <gtest/gtest.h>

#include "console/error.hpp"
#include "testsupport/headless.hpp"

namespace calc {
namespace {

// One writeText case: the cursor it starts at, the text length, whether a line end follows, where
// the first character should land, the final cursor and whether row 1 scrolled away.
struct WriteCase {
    const char* name;
    int row, col, length;
    LineEnd end;
    int textRow, textCol;  // where the text's first character lands
    int cursorRow, cursorCol;
    bool scrolled;
};

class WriteTextTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteTextTest, FitWrapLineEndAndScroll) {
    const auto& c = GetParam();
    HeadlessConsole hc;
    hc.console.placeCursor(1, 1);
    hc.console.writeText("TOP", LineEnd::No);
    hc.console.placeCursor(c.row, c.col);
    std::string text;
    // Letters cycle through a-z, so text that lands one cell off fails the comparison.
    for (int i = 0; i < c.length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    hc.console.writeText(text, c.end);
    // At most the first 80 characters are compared, because anything longer carries on to the next
    // row.
    EXPECT_EQ(hc.text(c.textRow, c.textCol, c.length > 80 ? 80 : c.length), text.substr(0, 80)) << c.name;
    EXPECT_EQ(hc.cursorRow(), c.cursorRow) << c.name;
    EXPECT_EQ(hc.cursorCol(), c.cursorCol) << c.name;
    EXPECT_EQ(hc.text(1, 1, 3) != "TOP", c.scrolled) << c.name;
}

// Worked case: 100 characters at 2,5 need 4 + 100 > 80, so they start on 3,1, fill row 3, wrap and
// end at 4,21, and the line end leaves 5,1. On row 24, ten characters from column 71 fit exactly,
// but the one in column 80 wraps and scrolls, so the text is read back on row 23.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteTextTest,
    ::testing::Values(
        WriteCase{"100 chars at 2,5 start a row below", 2, 5, 100, LineEnd::Yes, 3, 1, 5, 1, false},
        WriteCase{"80 chars at 10,1 wrap then line end", 10, 1, 80, LineEnd::Yes, 10, 1, 12, 1, false},
        WriteCase{"80 chars at 10,1 without line end", 10, 1, 80, LineEnd::No, 10, 1, 11, 1, false},
        WriteCase{"fits exactly to column 80", 5, 71, 10, LineEnd::No, 5, 71, 6, 1, false},
        WriteCase{"one too many moves to next row", 5, 72, 10, LineEnd::No, 6, 1, 6, 11, false},
        WriteCase{"row 24 to column 80 scrolls", 24, 71, 10, LineEnd::No, 23, 71, 24, 1, true},
        WriteCase{"line end on row 23 does not scroll", 23, 1, 5, LineEnd::Yes, 23, 1, 24, 1, false},
        WriteCase{"line end on row 24 scrolls", 24, 1, 5, LineEnd::Yes, 23, 1, 24, 1, true},
        WriteCase{"row 25 without line end stays", 25, 23, 36, LineEnd::No, 25, 23, 25, 59, false}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// "second" scrolls from row 2 to row 1 while "bottom" stays on row 25, and the cursor ends on row
// 24.
TEST(ConsoleTest, LineEndOnRow25ScrollsRowsOneTo24AndKeepsRow25) {
    HeadlessConsole hc;
    hc.console.placeCursor(2, 1);
    hc.console.writeText("second", LineEnd::No);
    hc.console.placeCursor(25, 1);
    hc.console.writeText("bottom", LineEnd::Yes);
    EXPECT_EQ(hc.text(1, 1, 6), "second");
    EXPECT_EQ(hc.text(25, 1, 6), "bottom");
    EXPECT_EQ(hc.cursorRow(), 24);
    EXPECT_EQ(hc.cursorCol(), 1);
}

// The line end after "x" on row 24 scrolls; the new row 24 is blank in white on blue and "x" moves
// to row 23.
TEST(ConsoleTest, ScrollFillsRow24InColoursInForce) {
    HeadlessConsole hc;
    hc.console.setColours(15, 1);
    hc.console.placeCursor(24, 1);
    hc.console.writeText("x");
    EXPECT_EQ(hc.attr(24, 1), attrOf(15, 1));
    EXPECT_EQ(hc.text(24, 1, 1), " ");
    EXPECT_EQ(hc.text(23, 1, 1), "x");
}

// Background 9 keeps three bits and becomes blue, 19 becomes blinking 3, 31 becomes blink plus 15,
// and nullopt leaves the blue background alone.
TEST(ConsoleTest, SetColoursRangesAndAttributes) {
    HeadlessConsole hc;
    auto& con = hc.console;
    con.setColours(15, 9);
    EXPECT_EQ(con.screen().attr, attrOf(15, 1));
    con.setColours(19, 9);
    EXPECT_EQ(con.screen().attr, 0x80 | 0x10 | 3);  // blinking cyan on blue
    con.setColours(31, 0);
    EXPECT_EQ(con.screen().attr, 0x80 | 0x0F);
    con.setColours(15, 9);
    con.setColours(0, std::nullopt);
    EXPECT_EQ(con.screen().attr, attrOf(0, 1));  // black on blue
    const auto before = con.screen().attr;
    // Pairs with foreground 0 apply it before the background fails, but 0 is already the
    // foreground, so the attribute still equals before.
    for (auto [fg, bg] : {std::pair{32, 0}, {0, 16}, {-1, 0}, {0, -1}}) {
        try {
            con.setColours(fg, bg);
            ADD_FAILURE() << fg << "," << bg << " accepted";
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.code(), err::IllegalFunctionCall);
        }
    }
    EXPECT_EQ(con.screen().attr, before);
}

TEST(ConsoleTest, PlaceCursorRangesAndHiding) {
    HeadlessConsole hc;
    EXPECT_TRUE(hc.cursorVisible());
    // Row 25, column 23 is valid; every rejected pair afterwards must leave the cursor there.
    hc.console.placeCursor(25, 23);
    EXPECT_FALSE(hc.cursorVisible());
    EXPECT_EQ(hc.cursorRow(), 25);
    for (auto [r, c] : {std::pair{26, 1}, {1, 81}, {0, 1}, {1, 0}}) {
        try {
            hc.console.placeCursor(r, c);
            ADD_FAILURE() << r << "," << c << " accepted";
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.code(), err::IllegalFunctionCall);
        }
        EXPECT_EQ(hc.cursorRow(), 25);
        EXPECT_EQ(hc.cursorCol(), 23);
    }
}

TEST(ConsoleTest, ControlCodesActInsteadOfShowing) {
    HeadlessConsole hc;
    auto& con = hc.console;
    con.placeCursor(3, 3);
    // "a" lands at column 3, the tab stores blanks in 4-8, and "b" lands at 9.
    con.writeText("a\tb", LineEnd::No);  // tab to column 9
    EXPECT_EQ(hc.text(3, 3, 7), "a     b");
    EXPECT_EQ(hc.bells(), 0);
    con.writeText("\a", LineEnd::No);
    EXPECT_EQ(hc.bells(), 1);
    con.placeCursor(5, 10);
    con.writeText("x\x1dy", LineEnd::No);  // left: y overwrites x
    EXPECT_EQ(hc.text(5, 10, 2), "y ");
    // Up from 5,11 writes "u" at 4,11, then down from 4,12 writes "d" at 5,12.
    con.writeText("\x1e" "u\x1f" "d", LineEnd::No);  // up, down
    EXPECT_EQ(hc.text(4, 11, 1), "u");
    EXPECT_EQ(hc.text(5, 12, 1), "d");
    con.writeText("\x0b", LineEnd::No);
    EXPECT_EQ(hc.cursorRow(), 1);
    EXPECT_EQ(hc.cursorCol(), 1);
    con.placeCursor(7, 1);
    // None of these bytes is one of put's control codes, so each appears as its code page 437
    // glyph.
    con.writeText(std::string("\x01\x1b\x7f", 3), LineEnd::No);  // stored as glyphs
    EXPECT_EQ(hc.text(7, 1, 3), "☺←⌂");
    con.placeCursor(8, 75);
    con.writeText("\t", LineEnd::No);  // from column 75 the tab ends the row
    EXPECT_EQ(hc.cursorRow(), 9);
    EXPECT_EQ(hc.cursorCol(), 1);
    con.writeText("\x0c", LineEnd::No);
    EXPECT_EQ(hc.row(7), std::string(80, ' '));
}

TEST(ConsoleTest, ClearScreenUsesColoursInForceAndHomesCursor) {
    HeadlessConsole hc;
    hc.console.setColours(14, 4);
    hc.console.placeCursor(10, 10);
    hc.console.writeText("junk");
    hc.console.clearScreen();
    EXPECT_EQ(hc.row(10), std::string(80, ' '));
    EXPECT_EQ(hc.attr(25, 80), attrOf(14, 4));
    EXPECT_EQ(hc.cursorRow(), 1);
    EXPECT_EQ(hc.cursorCol(), 1);
}

TEST(ConsoleTest, PollKeyGivesOneOrTwoCharacters) {
    HeadlessConsole hc("{F1}a");
    // F1 gives character 0 followed by its scan code 59, which is ';'.
    EXPECT_EQ(hc.console.pollKey(), std::string("\0;", 2));
    EXPECT_EQ(hc.console.pollKey(), "a");
    EXPECT_EQ(hc.console.pollKey(), "");
}

// The discard empties only the batch before {Wait}; pollKey does not move on to the next batch,
// but waitKey does and finds "d", after which the script is exhausted.
TEST(ConsoleTest, DiscardTypeAheadDropsKeysNotYetRead) {
    HeadlessConsole hc("abc{Wait}d");
    hc.console.discardTypeAhead();
    EXPECT_EQ(hc.console.pollKey(), "");  // d is typed only once the program waits
    EXPECT_EQ(hc.console.waitKey(), Key::character('d'));
    EXPECT_THROW(hc.console.waitKey(), ScriptEnded);
}

// One readLine case: the key script, the returned text and the 12 cells of row 10 after the edit.
struct ReadLineCase {
    const char* name;
    std::string script;
    std::string result;
    std::string echo;  // row 10 from column 1, 12 cells
};

class ReadLineTest : public ::testing::TestWithParam<ReadLineCase> {};

TEST_P(ReadLineTest, Editing) {
    const auto& c = GetParam();
    HeadlessConsole hc(c.script);
    hc.console.placeCursor(10, 1);
    EXPECT_EQ(hc.console.readLine("P: "), c.result) << c.name;
    EXPECT_EQ(hc.text(10, 1, 12), c.echo) << c.name;
    EXPECT_EQ(hc.cursorRow(), 11);
    EXPECT_EQ(hc.cursorCol(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineTest,
    ::testing::Values(
        ReadLineCase{"plain", "12,3 x{Enter}", "12,3 x", "P: 12,3 x   "},
        ReadLineCase{"backspace", "123{Backspace}4{Enter}", "124", "P: 124      "},
        ReadLineCase{"left arrow erases", "123{Left}{Enter}", "12", "P: 12       "},
        ReadLineCase{"backspace on empty", "{Backspace}{Backspace}7{Enter}", "7", "P: 7        "},
        ReadLineCase{"escape", "1234{Esc}9{Enter}", "9", "P: 9        "},
        ReadLineCase{"ignored keys", "1{Right}{F1}{Tab}{Home}{Del}{Up}2{Enter}", "12", "P: 12       "},
        ReadLineCase{"empty", "{Enter}", "", "P:          "}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// Esc blanks the four digits and returns the cursor to column 12, just after "> "; the script then
// ends inside waitKey, so the cursor is never hidden again and no line end happens.
TEST(ReadLineTest, EscapeLeavesCursorWhereTypingStarted) {
    HeadlessConsole hc("1234{Esc}");
    hc.console.placeCursor(4, 10);
    EXPECT_THROW(hc.console.readLine("> "), ScriptEnded);
    EXPECT_EQ(hc.cursorRow(), 4);
    EXPECT_EQ(hc.cursorCol(), 12);
    EXPECT_EQ(hc.text(4, 10, 8), ">       ");
    EXPECT_TRUE(hc.cursorVisible());
}

// 255 characters from 1,1 fill rows 1-3 (240 cells) and 15 cells of row 4, so column 16 stays
// blank.
TEST(ReadLineTest, LimitOf255Characters) {
    HeadlessConsole hc(std::string(256, '7') + "{Enter}");
    hc.console.placeCursor(1, 1);
    EXPECT_EQ(hc.console.readLine(""), std::string(255, '7'));
    // 255 characters end in row 4, column 15; the ignored 256th is not echoed.
    EXPECT_EQ(hc.text(4, 1, 16), std::string(15, '7') + " ");
}

TEST(ReadLineTest, PromptIgnoresFitRuleAndQuestionMark) {
    HeadlessConsole hc("M{Enter}");
    hc.console.placeCursor(10, 10);
    EXPECT_EQ(hc.console.readLine("ENTER M FOR MONOCHROME OR C FOR COLOR ", true), "M");
    // The 38-character prompt fills columns 10-47, "? " takes 48-49 and the typed "M" lands in 50.
    EXPECT_EQ(hc.text(10, 47, 4), " ? M");
    // A prompt longer than the rest of the row starts at the cursor anyway and wraps.
    HeadlessConsole wrap("{Enter}");
    wrap.console.placeCursor(3, 75);
    wrap.console.readLine("abcdefghij");
    EXPECT_EQ(wrap.text(3, 75, 6), "abcdef");
    EXPECT_EQ(wrap.text(4, 1, 4), "ghij");
}

TEST(ReadLineTest, CursorVisibleOnlyWhileTyping) {
    HeadlessConsole hc("5{Enter}");
    hc.console.placeCursor(2, 2);
    EXPECT_FALSE(hc.cursorVisible());
    hc.console.readLine("");
    EXPECT_FALSE(hc.cursorVisible());
}

// The x's fill columns 71-80 of row 23 and wrap; the y's fill row 24 and scroll at column 80; the
// backspace then moves up to row 23, column 80 and blanks it, which leaves 89 characters.
TEST(ReadLineTest, EchoWrapsFromRow23AndScrollsPastRow24) {
    HeadlessConsole hc(std::string(10, 'x') + std::string(80, 'y') + "{Backspace}{Enter}");
    hc.console.placeCursor(1, 1);
    hc.console.writeText("TOP", LineEnd::No);
    hc.console.placeCursor(23, 71);
    const auto typed = hc.console.readLine("");
    EXPECT_EQ(typed.size(), 89u);
    // 10 x's ended row 23; 80 y's filled row 24 and scrolled; the backspace went back up.
    EXPECT_NE(hc.text(1, 1, 3), "TOP");
    EXPECT_EQ(hc.text(22, 71, 10), std::string(10, 'x'));
    EXPECT_EQ(hc.text(23, 1, 80), std::string(79, 'y') + " ");
}

TEST(HeadlessTest, ScriptedPlacementsWritesAndReadLinesGiveTheWholeScreen) {
    HeadlessConsole hc("150{Enter}ab{Backspace}c{Enter}");
    auto& con = hc.console;
    con.setColours(15, 1);
    con.clearScreen();
    con.placeCursor(1, 30);
    con.writeText("HEADER");
    con.placeCursor(2, 2);
    const auto first = con.readLine("1.  ");
    con.placeCursor(3, 2);
    const auto second = con.readLine("2.  ");
    con.placeCursor(25, 76);
    // These three bytes are glyph::DoubleTopLeft, DoubleHorizontal and DoubleTopRight, read back
    // as Unicode box characters.
    con.writeText("\xC9\xCD\xBB", LineEnd::No);
    EXPECT_EQ(first, "150");
    EXPECT_EQ(second, "ac");
    std::string expected;
    for (int r = 1; r <= 25; ++r) {
        std::string line(80, ' ');
        if (r == 1) line.replace(29, 6, "HEADER");
        if (r == 2) line.replace(1, 7, "1.  150");
        if (r == 3) line.replace(1, 6, "2.  ac");
        if (r == 25) line = std::string(75, ' ') + "╔═╗" + "  ";
        expected += line + (r < 25 ? "\n" : "");
    }
    EXPECT_EQ(hc.dump(), expected);
    EXPECT_EQ(hc.attr(13, 40), attrOf(15, 1));
    EXPECT_EQ(hc.cursorRow(), 25);
    // Three glyphs from column 76 leave the cursor in column 79.
    EXPECT_EQ(hc.cursorCol(), 79);
}

}  // namespace
}  // namespace calc
