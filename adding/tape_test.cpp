// The tape, typed as a user would once the main menu has opened it.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/adding_testing.hpp"

namespace calc {
namespace {

// Each typed line ended by Enter.
std::string tapeScript(std::initializer_list<std::string_view> lines) {
    // An empty line gives "{Enter}" alone, which the tape reads as a repeat of the previous line.
    std::string script = "";
    for (const auto line : lines) script.append(line).append("{Enter}");
    return script;
}

// n lines of "100" (1.00 each).
std::string hundreds(int n) {
    // The decimal point is automatic, so each "100" enters 1.00.
    std::string script;
    for (int i = 0; i < n; ++i) script += "100{Enter}";
    return script;
}

// Amounts occupy a 14-column field starting after the 4-column line label.
std::string amountAt(const AddingDesk& t, int row, int column) { return t.text(row, column, 14); }

TEST(TapeTest, OpensWithTitleBarFrameAndHint) {
    AddingDesk t;
    runTape(t);

    // 13 characters of left title, 48 spaces and the 17-character right title fill columns 2 to
    // 79.
    EXPECT_EQ(t.text(1, 2, 78), " ADD/SUBTRACT" + std::string(48, ' ') + " MULTIPLY/DIVIDE ");
    for (const int col : {2, 40, 79}) EXPECT_EQ(t.attr(1, col), t.highlightAttr()) << col;
    EXPECT_EQ(t.text(1, 1, 1), "│");
    EXPECT_EQ(t.text(22, 1, 1), "└");
    EXPECT_EQ(t.text(22, 21, 1), "─");
    EXPECT_EQ(t.row(23), "  DECIMAL POINT IS AUTOMATIC.   USE - NUMBER TO SUBTRACT.   ENTER / FOR MENU.   ");
    EXPECT_EQ(t.attr(23, 3), t.normalAttr());
    EXPECT_EQ(t.text(2, 2, 4), "1.  ");
    EXPECT_EQ(t.hc.cursorRow(), 2);
    EXPECT_EQ(t.hc.cursorCol(), 6);
}

// The last two typed digits are cents: "1234567801" is 12,345,678.01 and "-5" is -0.05. The
// subtotal is 12,345,678.01 - 0.05 = 12,345,677.96.
TEST(TapeTest, AmountsStandInFourteenColumnsWithCommasAndTwoDecimals) {
    AddingDesk t(tapeScript({"1234567801", "-5"}));
    runTape(t);

    EXPECT_EQ(t.text(2, 2, 18), "1.   12,345,678.01");
    EXPECT_EQ(t.text(3, 2, 18), "2.           -0.05");
    EXPECT_EQ(t.text(1, 38, 14), " 12,345,677.96");
}

TEST(TapeTest, EnterAloneRepeatsThePreviousLine) {
    AddingDesk t(tapeScript({"150", "", "", ""}));
    runTape(t);

    for (int row = 2; row <= 5; ++row) EXPECT_EQ(t.text(row, 2, 18), std::to_string(row - 1) + ".            1.50");
    // From column 28, "SUB TOTAL:" and the 14-column amount make 24 characters, highlighted
    // through column 51.
    EXPECT_EQ(t.text(1, 28, 24), "SUB TOTAL:          6.00");
    EXPECT_EQ(t.attr(1, 28), t.highlightAttr());
    EXPECT_EQ(t.attr(1, 51), t.highlightAttr());
    EXPECT_EQ(t.row(23), "    ENTER  /  FOR TOTAL & MENU." + std::string(49, ' '));
    EXPECT_EQ(t.text(6, 2, 4), "5.  ");
    EXPECT_EQ(t.hc.cursorRow(), 6);
    EXPECT_DOUBLE_EQ(t.state.tapeSubtotal, 6.0);
}

// Line 2 after 10.00 on line 1: what the typed text enters and whether the tape goes on.
TEST(TapeTest, LaterLineTexts) {
    struct Case {
        std::string typed, shown, subtotal;
    };
    const Case cases[] = {
        {"-500", "         -5.00", "          5.00"},
        {"1,500", "         15.00", "         25.00"},
        {"0", "          0.00", "         10.00"},   // 0 on a later line enters 0
        {"abc", "          0.00", "         10.00"},
        {",,", "         10.00", "         20.00"},  // commas alone repeat like Enter alone
        {"1/2", "          0.01", "         10.01"}, // only "/" alone ends the tape
    };
    for (const auto& c : cases) {
        AddingDesk t(tapeScript({"1000", c.typed}));
        runTape(t);
        EXPECT_EQ(amountAt(t, 3, 6), c.shown) << c.typed;
        EXPECT_EQ(t.text(1, 38, 14), c.subtotal) << c.typed;
        EXPECT_EQ(t.text(4, 2, 4), "3.  ") << c.typed;
        EXPECT_EQ(t.current, Screen::OfferBalance) << c.typed;
    }
}

// Line 1 against the carried balance: 0 in any form takes it, a typed amount replaces it.
TEST(TapeTest, FirstLineAndCarriedBalance) {
    struct Case {
        double balance;
        std::string typed, shown;
        bool offered;
    };
    const Case cases[] = {
        {12.34, "", "         12.34", true},   {12.34, "0", "         12.34", true},
        {12.34, ",", "         12.34", true},  {12.34, "abc", "         12.34", true},
        {12.34, "500", "          5.00", true}, {0, "", "          0.00", false},
        {0, "0", "          0.00", false},      {-7.5, "", "         -7.50", false},
        {-7.5, "125", "          1.25", false},
    };
    // The offer is highlighted from column 5. The 14-column answer field after it, at column 62,
    // is in the normal attribute.
    const std::string offer = " PRESS <ENTER> KEY TO KEEP BALANCE OR ENTER A NEW NUMBER ";
    for (const auto& c : cases) {
        AddingDesk before;
        before.state.carriedBalance = c.balance;
        runTape(before);
        // Only a positive balance is offered. A zero or negative balance gets the plain hint, yet
        // Enter alone still enters it, as -7.50 shows.
        if (c.offered) {
            EXPECT_EQ(before.text(23, 5, 57), offer) << c.balance;
            EXPECT_EQ(before.attr(23, 5), before.highlightAttr());
            EXPECT_EQ(before.text(23, 62, 14), std::string(14, ' '));
            EXPECT_EQ(before.attr(23, 62), before.normalAttr());
        } else {
            EXPECT_EQ(before.text(23, 3, 75),
                      "DECIMAL POINT IS AUTOMATIC.   USE - NUMBER TO SUBTRACT.   ENTER / FOR MENU.")
                << c.balance;
        }

        // A second desk types the case's line over the same balance. Example: 12.34 with "500"
        // shows 5.00, and with "abc" keeps 12.34.
        AddingDesk t(tapeScript({c.typed}));
        t.state.carriedBalance = c.balance;
        runTape(t);
        EXPECT_EQ(amountAt(t, 2, 6), c.shown) << c.balance << " " << c.typed;
        EXPECT_EQ(t.text(1, 38, 14), c.shown) << c.balance << " " << c.typed;
        EXPECT_EQ(t.text(23, 5, 27), "ENTER  /  FOR TOTAL & MENU.");
        EXPECT_EQ(t.text(3, 2, 4), "2.  ");
    }
}

TEST(TapeTest, SlashOnLineOneTotalsWithoutTheBalance) {
    for (const std::string slash : {"/", ",/,"}) {
        AddingDesk t(tapeScript({slash}));
        t.state.carriedBalance = 12.34;
        runTape(t);
        EXPECT_EQ(t.text(2, 1, 30), "│" + std::string(29, ' ')) << slash;
        EXPECT_EQ(t.text(1, 26, 26), "    TOTAL:  " + std::string("          0.00")) << slash;
        EXPECT_EQ(t.state.tapeEntry[1], 0.0);
        EXPECT_EQ(t.state.tapeTotal, 0.0);
        EXPECT_EQ(t.current, Screen::TapeSubMenu);
    }
}

TEST(TapeTest, SlashOnALaterLineEntersZeroAndTotals) {
    for (const std::string slash : {"/", ",/", "/,,"}) {
        AddingDesk t(tapeScript({"100", "200", "300", "400", "500", "600", slash}));
        runTape(t);
        EXPECT_EQ(t.text(8, 2, 18), "7.            0.00") << slash;
        EXPECT_EQ(t.text(1, 26, 30), "    TOTAL:  " + std::string("         21.00    ")) << slash;
        EXPECT_EQ(t.attr(1, 26), t.highlightAttr());
        EXPECT_EQ(t.attr(1, 55), t.highlightAttr());
        EXPECT_DOUBLE_EQ(t.state.tapeTotal, 21.0);
        EXPECT_EQ(t.text(9, 2, 4), "    ");
        EXPECT_EQ(t.current, Screen::TapeSubMenu);
    }
}

TEST(TapeTest, DividersFollowLinesTwentyAndForty) {
    struct Case {
        int lines;
        bool first, second;
    };
    for (const Case c : {Case{19, false, false}, Case{20, true, false}, Case{39, true, false}, Case{40, true, true}}) {
        AddingDesk t(hundreds(c.lines));
        runTape(t);
        EXPECT_EQ(t.text(22, 21, 1), c.first ? "┴" : "─") << c.lines;
        EXPECT_EQ(t.text(22, 41, 1), c.second ? "┴" : "─") << c.lines;
        for (int row = 2; row <= 21; ++row) {
            EXPECT_EQ(t.text(row, 21, 1), c.first ? "│" : " ") << c.lines << " row " << row;
            EXPECT_EQ(t.text(row, 41, 1), c.second ? "│" : " ") << c.lines << " row " << row;
        }
    }
}

TEST(TapeTest, ColumnsOfTheLaterLines) {
    AddingDesk t(hundreds(40) + "4100{Enter}");
    runTape(t);
    EXPECT_EQ(t.text(2, 22, 18), "21.           1.00");
    EXPECT_EQ(t.text(21, 22, 18), "40.           1.00");
    EXPECT_EQ(t.text(2, 42, 18), "41.          41.00");
    EXPECT_EQ(t.text(3, 42, 4), "42. ");
    EXPECT_EQ(t.text(1, 38, 14), "         81.00");
}

// The warning bell after line 56 sounds once, also for a repeat, never for "/".
TEST(TapeTest, BellAfterLineFiftySix) {
    struct Case {
        std::string script;
        int bells;
        Screen at;
    };
    const Case cases[] = {
        {hundreds(55), 0, Screen::OfferBalance},
        {hundreds(56), 1, Screen::OfferBalance},
        {hundreds(55) + "{Enter}", 1, Screen::OfferBalance},
        {hundreds(59), 1, Screen::OfferBalance},
        {hundreds(55) + "/{Enter}", 0, Screen::TapeSubMenu},
    };
    for (const auto& c : cases) {
        AddingDesk t(c.script);
        runTape(t);
        EXPECT_EQ(t.hc.bells(), c.bells) << c.script.size();
        EXPECT_EQ(t.current, c.at) << c.script.size();
    }
}

TEST(TapeTest, SixtiethLineTotals) {
    struct Case {
        std::string last, shown, total;
    };
    const Case cases[] = {
        {"100", "          1.00", "         60.00"},
        {"", "          1.00", "         60.00"},
        {"/", "          0.00", "         59.00"},
    };
    for (const auto& c : cases) {
        AddingDesk t(hundreds(59) + c.last + "{Enter}");
        runTape(t);
        EXPECT_EQ(t.text(21, 42, 4), "60. ") << c.last;
        EXPECT_EQ(amountAt(t, 21, 46), c.shown) << c.last;
        EXPECT_EQ(t.text(1, 26, 12), "    TOTAL:  ") << c.last;
        EXPECT_EQ(t.text(1, 38, 14), c.total) << c.last;
        EXPECT_EQ(t.text(23, 20, 9), "1.CLR/ADD") << c.last;
        EXPECT_EQ(t.current, Screen::TapeSubMenu) << c.last;
    }
}

}  // namespace
}  // namespace calc
