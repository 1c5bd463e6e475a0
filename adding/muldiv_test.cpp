// The multiply and divide boxes beside a totalled tape, and their sub menus.
#include <gtest/gtest.h>

#include <string>

#include "adding/muldiv.hpp"
#include "console/error.hpp"
#include "testsupport/adding_testing.hpp"

namespace calc {
namespace {

// A tape totalled at 123.45, then the sub menu's MULTIPLY or DIVIDE.
const std::string TotalledTape = "12345{Enter}/{Enter}{Wait}";
// TotalledTape types 12345, which the automatic decimal point reads as 123.45, and totals it with
// '/'. In the sub menu that follows, 2 is MULTIPLY and 3 is DIVIDE.
const std::string ToMultiply = TotalledTape + "2{Enter}";
const std::string ToDivide = TotalledTape + "3{Enter}";

// offerBalance writes this highlighted when carriedBalance is above 0, and the blanks at both ends
// are part of it.
const std::string Offer = " PRESS <ENTER> KEY TO KEEP BALANCE OR ENTER A NEW NUMBER ";

TEST(MulDivTest, MultiplyShowsTheProductAndItsSubMenu) {
    AddingDesk t(ToMultiply + "75.00{Enter}.06{Enter}");
    runTape(t);

    EXPECT_EQ(t.text(3, 66, 9), "MULTIPLY ");
    EXPECT_EQ(t.text(4, 66, 5), "75.00");
    EXPECT_EQ(t.text(6, 66, 6), "TIMES ");
    EXPECT_EQ(t.text(7, 66, 3), ".06");
    EXPECT_EQ(t.text(9, 66, 7), "RESULT ");
    // 75.00 times .06 is 4.5, formatted with ###,###.## and written from column 63. Reading from
    // column 61 also checks the blanks around it.
    EXPECT_EQ(t.text(10, 61, 19), "        4.50       ");
    EXPECT_DOUBLE_EQ(t.state.mulDiv.product, 4.5);
    EXPECT_EQ(t.row(23), "    WHAT NUMBER 1   1.CLEAR/MULTIPLY  2.DIVIDE  3.ADD/SUBTRACT  4.MAIN MENU     ");
    EXPECT_EQ(t.hc.cursorRow(), 23);
    // Column 17 is 5 plus the 12 characters of 'WHAT NUMBER ', which is where askChoice wrote the
    // visible default 1.
    EXPECT_EQ(t.hc.cursorCol(), 17);
    // The totalled tape stays beside the calculator.
    EXPECT_EQ(t.text(1, 26, 26), "    TOTAL:  " + std::string("        123.45"));
    EXPECT_EQ(t.text(2, 6, 14), "        123.45");
    EXPECT_DOUBLE_EQ(t.state.tapeTotal, 123.45);
}

TEST(MulDivTest, DivideShowsTheQuotientWithThreeDecimals) {
    AddingDesk t(ToDivide + "1,250{Enter}4{Enter}");
    runTape(t);

    EXPECT_EQ(t.text(13, 66, 7), "DIVIDE ");
    EXPECT_EQ(t.text(14, 66, 5), "1,250");
    EXPECT_EQ(t.text(16, 66, 2), "BY");
    EXPECT_EQ(t.text(19, 66, 7), "RESULT ");
    // The comma of 1,250 is stripped before reading, so 1250 / 4 = 312.5 shows with three
    // decimals, while the box keeps the typed text with its comma.
    EXPECT_EQ(t.text(20, 61, 19), "  " + std::string("    312.500      "));
    EXPECT_EQ(t.row(23), "    WHAT NUMBER 1       1.CLEAR/DIVIDE   2.MULTIPLY  3.ADD/SUB  4.MAIN MENU     ");
}

TEST(MulDivTest, EmptyOperandsAndAZeroDivisor) {
    struct Case {
        std::string script, row, result;
        int at;
    };
    // A divisor that reads as 0, whether typed as 0, 0.0, abc or nothing, is replaced by 1, so 7.5
    // shows as 7.500 and -9 as -9.000. An empty dividend or multiplicand reads as 0.
    const Case cases[] = {
        {ToDivide + "7.5{Enter}0{Enter}", "      7.500", "0", 20},
        {ToDivide + "7.5{Enter}abc{Enter}", "      7.500", "abc", 20},
        {ToDivide + "7.5{Enter}{Enter}", "      7.500", "", 20},
        {ToDivide + "-9{Enter}0.0{Enter}", "     -9.000", "0.0", 20},
        {ToDivide + "{Enter}4{Enter}", "      0.000", "4", 20},
        {ToMultiply + "{Enter}3{Enter}", "      0.00", "3", 10},
    };
    for (const auto& c : cases) {
        AddingDesk t(c.script);
        runTape(t);
        // c.at is the result row, 20 for divide and 10 for multiply, and the second operand was
        // typed three rows above it.
        EXPECT_EQ(t.text(c.at, 63, static_cast<int>(c.row.size())), c.row) << c.result;
        // The typed divisor or multiplier stays as typed.
        EXPECT_EQ(t.text(c.at - 3, 66, 4), c.result + std::string(4 - c.result.size(), ' ')) << c.result;
    }
}

// The answers of both sub menus after normalisation, and where each leads.
TEST(MulDivTest, SubMenuAnswers) {
    struct Case {
        std::string answer;
        Screen fromMultiply, fromDivide;
    };
    // An empty answer, 0, -3, 9, x and '1,' all count as 1, and ',2' counts as 2. The answers 5,
    // 2.0, 2.5, 02 and ' 3' select nothing, so the same sub menu is asked again.
    const Case cases[] = {
        {"", Screen::MultiplyScreen, Screen::DivideScreen},
        {"0", Screen::MultiplyScreen, Screen::DivideScreen},
        {"-3", Screen::MultiplyScreen, Screen::DivideScreen},
        {"9", Screen::MultiplyScreen, Screen::DivideScreen},
        {"x", Screen::MultiplyScreen, Screen::DivideScreen},
        {"1,", Screen::MultiplyScreen, Screen::DivideScreen},
        {"2", Screen::DivideScreen, Screen::MultiplyScreen},
        {",2", Screen::DivideScreen, Screen::MultiplyScreen},
        {"3", Screen::OfferBalance, Screen::OfferBalance},
        {"4", Screen::MainMenu, Screen::MainMenu},
        {"5", Screen::MultiplySubMenu, Screen::DivideSubMenu},
        {"2.0", Screen::MultiplySubMenu, Screen::DivideSubMenu},
        {"2.5", Screen::MultiplySubMenu, Screen::DivideSubMenu},
        {"02", Screen::MultiplySubMenu, Screen::DivideSubMenu},
        {" 3", Screen::MultiplySubMenu, Screen::DivideSubMenu},
    };
    for (const auto& c : cases) {
        // 6 times 7 gives the 42.00 that must still show when the menu is asked again.
        AddingDesk m(ToMultiply + "6{Enter}7{Enter}{Wait}" + c.answer + "{Enter}");
        runTape(m);
        EXPECT_EQ(m.current, c.fromMultiply) << "multiply '" << c.answer << "'";

        AddingDesk d(ToDivide + "6{Enter}3{Enter}{Wait}" + c.answer + "{Enter}");
        runTape(d);
        EXPECT_EQ(d.current, c.fromDivide) << "divide '" << c.answer << "'";

        if (c.fromMultiply == Screen::MultiplySubMenu) {
            // Asked again at once: the menu line and the earlier answer stay on the row.
            EXPECT_EQ(m.hc.cursorRow(), 23);
            EXPECT_EQ(m.hc.cursorCol(), 17);
            EXPECT_EQ(m.text(23, 5, 12 + static_cast<int>(c.answer.size())), "WHAT NUMBER " + c.answer);
            EXPECT_EQ(m.text(23, 21, 16), "1.CLEAR/MULTIPLY");
            EXPECT_EQ(m.text(10, 63, 10), "     42.00");
        }
    }
}

TEST(MulDivTest, ClearChoiceEmptiesTheBoxAndKeepsItsLabels) {
    AddingDesk m(ToMultiply + "6{Enter}7{Enter}{Wait}{Enter}");
    runTape(m);
    // Enter alone is choice 1, and multiplyScreen's hint then replaces the menu line while the
    // multiplicand is awaited at row 4, column 66.
    EXPECT_EQ(m.row(23), "    >> USE DECIMAL POINT FOR PRECISION" + std::string(42, ' '));
    for (const int row : {4, 7, 10, 11}) EXPECT_EQ(m.text(row, 61, 16), std::string(16, ' ')) << row;
    EXPECT_EQ(m.text(3, 66, 8), "MULTIPLY");
    EXPECT_EQ(m.text(9, 66, 6), "RESULT");
    EXPECT_EQ(m.hc.cursorRow(), 4);
    EXPECT_EQ(m.hc.cursorCol(), 66);
    EXPECT_EQ(m.state.mulDiv.product, 0.0);

    // Here 1 is typed, and clearDivideBox blanks rows 14, 17 and 20 and zeroes the quotient while
    // the BY label stays.
    AddingDesk d(ToDivide + "6{Enter}3{Enter}{Wait}1{Enter}");
    runTape(d);
    for (const int row : {14, 17, 20}) EXPECT_EQ(d.text(row, 61, 19), std::string(19, ' ')) << row;
    EXPECT_EQ(d.text(16, 66, 2), "BY");
    EXPECT_EQ(d.state.mulDiv.quotient, 0.0);
}

// Moving between the boxes leaves the other box's last pass on screen.
TEST(MulDivTest, BothBoxesStayVisibleAfterTheReturnToTheTape) {
    // The script multiplies to 4.5, takes choice 2 to divide to 312.5, then takes choice 3 back to
    // the tape.
    AddingDesk t(ToMultiply + "75.00{Enter}.06{Enter}{Wait}2{Enter}1,250{Enter}4{Enter}{Wait}3{Enter}");
    runTape(t);

    EXPECT_EQ(t.text(10, 63, 10), "      4.50");
    EXPECT_EQ(t.text(20, 63, 11), "    312.500");
    EXPECT_EQ(t.text(4, 66, 5), "75.00");
    // The tape's total, not a result, is offered as line 1 of a new tape.
    EXPECT_EQ(t.text(2, 2, 18), "1.          123.45");
    EXPECT_EQ(t.text(3, 2, 18), std::string(18, ' '));
    // Row 1 from column 27 is blank, so the tape's total is no longer shown while the balance is
    // offered.
    EXPECT_EQ(t.text(1, 27, 29), std::string(29, ' '));
    EXPECT_EQ(t.text(23, 5, 57), Offer);
    EXPECT_EQ(t.attr(23, 5), t.highlightAttr());
    EXPECT_DOUBLE_EQ(t.state.carriedBalance, 123.45);
    EXPECT_EQ(t.state.tapeTotal, 0.0);
    EXPECT_EQ(t.current, Screen::OfferBalance);
    EXPECT_EQ(t.hc.cursorRow(), 2);
    EXPECT_EQ(t.hc.cursorCol(), 6);

    // Enter alone keeps the balance; the panel is still there while the new tape is typed.
    AddingDesk keep(ToMultiply + "75.00{Enter}.06{Enter}{Wait}3{Enter}{Enter}500{Enter}");
    runTape(keep);
    EXPECT_EQ(keep.text(2, 6, 14), "        123.45");
    EXPECT_EQ(keep.text(1, 38, 14), "        128.45");
    EXPECT_EQ(keep.text(10, 63, 10), "      4.50");
}

// An overflow raises its code before the box's result row is written; the carried balance stays.
TEST(MulDivTest, OverflowRaisesItsCodeBeforeTheResult) {
    const std::string carried = TotalledTape + "{Enter}/{Enter}{Wait}";
    struct Case {
        std::string box;
        int resultRow;
        Screen screen;
    };
    // 1E300 times 1E300, and 1E300 divided by 1E-300, both overflow the stored result before the
    // result row is written, and the desk stays on the box's screen.
    for (const auto& c : {Case{"2{Enter}1E300{Enter}1E300{Enter}", 10, Screen::MultiplyScreen},
                          Case{"3{Enter}1E300{Enter}1E-300{Enter}", 20, Screen::DivideScreen}}) {
        AddingDesk t(carried + c.box);
        runTape(t);
        EXPECT_EQ(t.error, err::Overflow) << c.box;
        EXPECT_EQ(t.current, c.screen) << c.box;
        EXPECT_EQ(t.text(c.resultRow, 61, 19), std::string(19, ' ')) << c.box;
        EXPECT_DOUBLE_EQ(t.state.carriedBalance, 123.45) << c.box;
    }
}

TEST(MulDivTest, PanelBlanksAndResetsItsValues) {
    AddingDesk t;
    // Columns 60 to 79 of rows 1 to 22 are filled with z, so the checks show that only columns 61
    // to 78 of rows 3 to 20 are blanked.
    for (int r = 1; r <= 22; ++r) t.session.writeAt(r, 60, std::string(20, 'z'), LineEnd::No);
    MulDivValues v;
    v.multiplicand = 75;
    v.quotient = 3;
    v.divisorText = "4";
    clearMulDivPanel(t.session, v);
    EXPECT_EQ(t.text(3, 60, 20), "z" + std::string(18, ' ') + "z");
    EXPECT_EQ(t.text(20, 60, 20), "z" + std::string(18, ' ') + "z");
    EXPECT_EQ(t.text(2, 60, 20), std::string(20, 'z'));
    EXPECT_EQ(t.text(21, 60, 20), std::string(20, 'z'));
    EXPECT_EQ(v.multiplicand, 0);
    EXPECT_EQ(v.quotient, 0);
    EXPECT_EQ(v.divisorText, "");
}

}  // namespace
}  // namespace calc
