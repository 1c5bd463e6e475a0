// The total of a tape and the sub menu behind it.
#include <gtest/gtest.h>

#include <string>

#include "adding/tape_menu.hpp"
#include "testsupport/adding_testing.hpp"

namespace calc {
namespace {

// A tape of 10.00 and 20.00 ended by "/"; the sub menu follows.
const std::string ThirtyTape = "1000{Enter}2000{Enter}/{Enter}";

const std::string PlainHint = "DECIMAL POINT IS AUTOMATIC.   USE - NUMBER TO SUBTRACT.   ENTER / FOR MENU.";

// After ThirtyTape the run ends at the sub menu, so row 1 holds the total, row 23 the menu, and
// the cursor waits for an answer.
TEST(TapeMenuTest, TotalReplacesSubtotalAndMenuIsShown) {
    AddingDesk t(ThirtyTape);
    runTape(t);

    // The 12-character label followed by the 18-column amount area fills columns 26 to 55. "
    // TOTAL:  " takes the place of the subtotal label.
    EXPECT_EQ(t.text(1, 26, 30), "    TOTAL:  " + std::string("         30.00    "));
    // Both ends of that 30-column area and two columns inside it are checked, so the whole stretch
    // is highlighted.
    for (const int col : {26, 38, 51, 55}) EXPECT_EQ(t.attr(1, col), t.highlightAttr()) << col;
    EXPECT_EQ(t.row(23), "   WHAT NUMBER     1.CLR/ADD  2.MULTIPLY  3.DIVIDE  4.MAIN MENU  5.PRINT TAPE   ");
    EXPECT_EQ(t.text(24, 20, 31), "  OR PRESS <ENTER> TO CONTINUE.");
    // Row 23, column 16 is just after "WHAT NUMBER", where the answer is typed.
    EXPECT_EQ(t.hc.cursorRow(), 23);
    EXPECT_EQ(t.hc.cursorCol(), 16);
    // The totalled tape stays on the screen.
    EXPECT_EQ(t.text(2, 2, 18), "1.           10.00");
    EXPECT_EQ(t.text(3, 2, 18), "2.           20.00");
    EXPECT_EQ(t.text(4, 2, 18), "3.            0.00");
}

TEST(TapeMenuTest, ContinueCarriesTheTotalIntoLineOne) {
    AddingDesk t(ThirtyTape + "{Wait}{Enter}");
    runTape(t);

    EXPECT_EQ(t.text(2, 2, 18), "1.           30.00");
    // "  SUB TOTAL:" is also 12 characters, so the amount stays at column 38.
    EXPECT_EQ(t.text(1, 26, 30), "  SUB TOTAL:" + std::string("         30.00    "));
    EXPECT_EQ(t.attr(1, 27), t.highlightAttr());
    EXPECT_EQ(t.text(3, 2, 18), "2.  " + std::string(14, ' '));
    EXPECT_EQ(t.hc.cursorRow(), 3);
    EXPECT_EQ(t.hc.cursorCol(), 6);
    EXPECT_EQ(t.row(23), "    ENTER  /  FOR TOTAL & MENU." + std::string(49, ' '));
    EXPECT_EQ(t.text(24, 2, 76), std::string(76, ' '));
    // The total is reset to exactly 0, while 30.00 lives on as the carried balance and as
    // tapeEntry[1].
    EXPECT_EQ(t.state.tapeTotal, 0.0);
    EXPECT_DOUBLE_EQ(t.state.carriedBalance, 30.0);
    EXPECT_DOUBLE_EQ(t.state.tapeEntry[1], 30.0);
}

TEST(TapeMenuTest, ContinueTwiceCarriesTheSameTotalAgain) {
    AddingDesk t(ThirtyTape + "{Wait}{Enter}/{Enter}{Wait}{Enter}");
    runTape(t);

    EXPECT_EQ(t.text(2, 2, 18), "1.           30.00");
    EXPECT_EQ(t.text(3, 2, 18), "2.  " + std::string(14, ' '));
    EXPECT_EQ(t.text(1, 38, 14), "         30.00");
    EXPECT_DOUBLE_EQ(t.state.tapeSubtotal, 30.0);
}

TEST(TapeMenuTest, ContinueAfterAZeroOrNegativeTotal) {
    struct Case {
        std::string tape, lineOne;
    };
    // Commas alone count as Enter alone.
    for (const auto& c : {Case{"/{Enter}{Wait}{Enter}", "          0.00"},
                          Case{"-250{Enter}/{Enter}{Wait}{Enter}", "         -2.50"},
                          Case{"-250{Enter}/{Enter}{Wait},,{Enter}", "         -2.50"}}) {
        AddingDesk t(c.tape);
        runTape(t);
        EXPECT_EQ(t.text(2, 6, 14), c.lineOne) << c.tape;
        EXPECT_EQ(t.text(1, 38, 14), c.lineOne) << c.tape;
        EXPECT_EQ(t.text(3, 2, 4), "2.  ") << c.tape;
    }
}

// Keys typed ahead while the tape was totalled are thrown away; wrong answers are asked again.
TEST(TapeMenuTest, TypeAheadIsDiscardedAndOtherAnswersAskAgain) {
    // Without a {Wait}, "2{Enter}" arrives before the sub menu reads. It is dropped, so the run
    // ends at the sub menu with the 4-column answer field empty.
    AddingDesk ahead(ThirtyTape + "2{Enter}");
    runTape(ahead);
    EXPECT_EQ(ahead.current, Screen::TapeSubMenu);
    EXPECT_EQ(ahead.text(23, 16, 4), "    ");

    // Each of these is neither 1 to 5 nor Enter alone; spaces and extra characters are not
    // trimmed. The prompt is redrawn, the cursor returns to row 23, column 16, and the 30.00 total
    // is kept.
    for (const std::string answer : {"7", "12", "x", "2.0", " 1", "0"}) {
        AddingDesk t(ThirtyTape + "{Wait}" + answer + "{Enter}");
        runTape(t);
        EXPECT_EQ(t.current, Screen::TapeSubMenu) << answer;
        EXPECT_EQ(t.hc.cursorRow(), 23) << answer;
        EXPECT_EQ(t.hc.cursorCol(), 16) << answer;
        EXPECT_EQ(t.text(23, 4, 12), "WHAT NUMBER ") << answer;
        EXPECT_EQ(t.text(23, 20, 9), "1.CLR/ADD") << answer;
        EXPECT_DOUBLE_EQ(t.state.tapeTotal, 30.0) << answer;
    }
}

// Answer 1 blanks the tape area, the panel and row 1's label and amount. It zeroes the carried
// balance and the multiply/divide state, then returns to the line-1 screen.
TEST(TapeMenuTest, ClearAndAddStartsACleanTape) {
    // A calculation first, so the panel and a carried balance have something to clear.
    AddingDesk t(ThirtyTape + "{Wait}2{Enter}3{Enter}4{Enter}{Wait}3{Enter}{Enter}/{Enter}{Wait}1{Enter}");
    runTape(t);

    EXPECT_EQ(t.row(23), "  DECIMAL POINT IS AUTOMATIC.   USE - NUMBER TO SUBTRACT.   ENTER  /  FOR MENU  ");
    EXPECT_EQ(t.text(24, 2, 76), std::string(76, ' '));
    // The panel occupies columns 61 to 78 of rows 3 to 20.
    for (int row = 3; row <= 20; ++row) EXPECT_EQ(t.text(row, 61, 18), std::string(18, ' ')) << row;
    for (int row = 3; row <= 21; ++row) EXPECT_EQ(t.text(row, 2, 60), std::string(60, ' ')) << row;
    EXPECT_EQ(t.text(2, 2, 4), "1.  ");
    EXPECT_EQ(t.text(2, 6, 14), std::string(14, ' '));
    // The label area is blank but keeps its highlight attribute.
    EXPECT_EQ(t.text(1, 27, 29), std::string(29, ' '));
    EXPECT_EQ(t.attr(1, 27), t.highlightAttr());
    EXPECT_EQ(t.state.carriedBalance, 0.0);
    EXPECT_EQ(t.state.mulDiv.product, 0.0);
    EXPECT_EQ(t.state.mulDiv.multiplicandText, "");
    EXPECT_EQ(t.current, Screen::OfferBalance);
}

// tapeSubMenu is called directly, with no tape run. The commas around 5 are dropped, so the answer
// reads as 5 and the call returns Screen::PrintTape.
TEST(TapeMenuTest, PrintTapeAnswerGoesToThePrintedTape) {
    AddingDesk t("{Wait},5,{Enter}");
    EXPECT_EQ(tapeSubMenu(t.session, t.state), Screen::PrintTape);
}

}  // namespace
}  // namespace calc
