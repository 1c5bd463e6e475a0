/*
 * These tests check the profit menu's drawing and answers, the chart page and its key wait, pages
 * that are missing or a line short, and textPage's line reading. Each runs a keystroke script on a
 * ProfitDesk from a chosen screen, over the fixture pages or a given folder. raisedCode calls
 * textPage directly and returns its error code, or 0. The long-line test writes its own file into
 * a temporary folder.
 */
#include "profit/profit_menu.hpp"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "console/error.hpp"
#include "testsupport/profit_testing.hpp"
#include "profit/text_page.hpp"
#include "testsupport/family_fixture.hpp"
#include "testsupport/temp_folder.hpp"

namespace calc {
namespace {

using namespace profit_testing;

ProfitDesk deskWith(std::string_view script, const std::filesystem::path& pages = FixturePages) {
    return ProfitDesk(script, colourMonitorSet, pages);
}

TEST(ProfitMenuTest, DrawsTitleBoxAndHighlightedChoices) {
    ProfitDesk t = deskWith("");
    // Text written beforehand must be gone, which shows that the menu clears the screen before
    // drawing.
    t.hc.console.writeText("left over from before");
    EXPECT_FALSE(t.runFrom(Screen::ProfitMenu));
    EXPECT_EQ(t.current, Screen::ProfitMenu);

    std::array<std::string, 26> rows;
    rows.fill(blanks(80));
    rows[6] = rowWith(34, "PROFIT MENU");
    // The box runs from column 27 to column 53: two corners with 25 bars between them.
    rows[13] = rowWith(27, "╔═════════════════════════╗");
    rows[14] = rowWith(27, "║  1. ITEM SELLING PRICE  ║");
    rows[15] = rowWith(27, "║  2. EVALUATE PROFIT     ║");
    rows[16] = rowWith(27, "║  3. PROFIT CHART        ║");
    rows[17] = rowWith(27, "║  4. MAIN MENU           ║");
    rows[18] = rowWith(27, "╚═════════════════════════╝");
    rows[21] = rowWith(10, "WHAT NUMBER   ");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.row(r), rows[static_cast<std::size_t>(r)]) << "row " << r;

    const auto normal = t.normalAttr();
    const auto highlight = t.highlightAttr();
    EXPECT_EQ(t.attr(6, 34), normal);
    EXPECT_EQ(t.attr(13, 27), normal);
    for (int r = 14; r <= 17; ++r) {
        EXPECT_EQ(t.attr(r, 27), normal) << r;
        EXPECT_EQ(t.attr(r, 28), normal) << r;  // the inside of the box is not painted
        EXPECT_EQ(t.attr(r, 29), highlight) << r;
        EXPECT_EQ(t.attr(r, 51), highlight) << r;
        EXPECT_EQ(t.attr(r, 52), normal) << r;
    }
    EXPECT_EQ(t.attr(21, 10), normal);
    EXPECT_EQ(t.hc.cursorRow(), 21);
    // Column 24 is just after the 14-character prompt written from column 10.
    EXPECT_EQ(t.hc.cursorCol(), 24);
    EXPECT_TRUE(t.hc.cursorVisible());
}

struct MenuChoice {
    std::string answer;
    Screen next;
};

void PrintTo(const MenuChoice& c, std::ostream* os) { *os << '"' << c.answer << '"'; }

class ProfitMenuChoiceTest : public ::testing::TestWithParam<MenuChoice> {};

TEST_P(ProfitMenuChoiceTest, LeadsToItsScreen) {
    ProfitDesk t = deskWith(GetParam().answer + "{Enter}");
    EXPECT_FALSE(t.runFrom(Screen::ProfitMenu));
    // Each screen has drawn itself and waits for typing or a key.
    EXPECT_EQ(t.current, GetParam().next);
}

// A comma before or after the digit still selects that choice.
INSTANTIATE_TEST_SUITE_P(Answers, ProfitMenuChoiceTest,
                         ::testing::Values(MenuChoice{"1", Screen::ItemSellingPrice},
                                           MenuChoice{"1,", Screen::ItemSellingPrice},
                                           MenuChoice{",2", Screen::EvaluateProfit},
                                           MenuChoice{"3", Screen::ProfitChart},
                                           MenuChoice{"4", Screen::MainMenu}));

TEST(ProfitMenuTest, AnswersThatSelectNothingOnlyBringThePromptBack) {
    for (const std::string answer : {"5", "0", "12", "", " 1", "1.0"}) {
        ProfitDesk t = deskWith(answer + "{Enter}");
        EXPECT_FALSE(t.runFrom(Screen::ProfitMenu));
        EXPECT_EQ(t.current, Screen::ProfitMenu) << answer;
        // Nothing is cleared: the last answer still stands after the prompt written again.
        EXPECT_EQ(t.row(21), rowWith(10, "WHAT NUMBER   " + answer)) << answer;
        EXPECT_EQ(t.row(22), blanks(80)) << answer;
        EXPECT_EQ(t.text(6, 34, 11), "PROFIT MENU") << answer;
        EXPECT_EQ(t.hc.cursorRow(), 21);
        EXPECT_EQ(t.hc.cursorCol(), 24);
    }
    // Several misses, including an empty answer, still leave the next valid answer working.
    ProfitDesk t = deskWith("5{Enter}0{Enter}12{Enter}{Enter}1{Enter}");
    EXPECT_FALSE(t.runFrom(Screen::ProfitMenu));
    EXPECT_EQ(t.current, Screen::ItemSellingPrice);
}

TEST(ProfitChartTest, ShowsTheWholePageWithThePromptOverItsLastLine) {
    ProfitDesk t = deskWith("3{Enter}");
    EXPECT_FALSE(t.runFrom(Screen::ProfitMenu));
    EXPECT_EQ(t.current, Screen::ProfitChart);
    for (int r : {1, 2, 4, 12, 23})
        EXPECT_EQ(t.row(r), rowWith(2, "chart line " + std::string(r < 10 ? "0" : "") + std::to_string(r))) << r;
    // Line 24 is shown from column 2; the prompt covers columns 27-51 and nothing else.
    EXPECT_EQ(t.row(24), rowWith(2, "chart line 24            PRESS ANY KEY TO CONTINUE" + std::string(5, 'x')));
    EXPECT_EQ(t.row(25), blanks(80));
    EXPECT_EQ(t.attr(24, 27), t.normalAttr());
    EXPECT_EQ(t.attr(1, 2), t.normalAttr());
    // The cursor is left behind the prompt, which is written with no line end.
    EXPECT_EQ(t.hc.cursorRow(), 24);
    // 27 + 25 characters leave the cursor at column 52.
    EXPECT_EQ(t.hc.cursorCol(), 52);
}

TEST(ProfitChartTest, FileBytesReachTheCellsAsGlyphs) {
    ProfitDesk t = deskWith("3{Enter}");
    EXPECT_FALSE(t.runFrom(Screen::ProfitMenu));
    const auto& screen = t.hc.console.screen();
    // "raw " then the bytes 1, 26 and 205; code 26 is an ordinary glyph, not an end of file.
    EXPECT_EQ(t.text(5, 2, 4), "raw ");
    EXPECT_EQ(screen.at(5, 6).ch, 1);
    EXPECT_EQ(screen.at(5, 7).ch, 26);
    EXPECT_EQ(screen.at(5, 8).ch, 205);
    EXPECT_EQ(t.text(5, 9, 7), " bytes ");
}

TEST(ProfitChartTest, AKeyTypedAheadEndsItAtOnceAndTheMenuIsDrawnAfresh) {
    // A typed-ahead key and a function key pressed after a wait both end the chart.
    for (const std::string_view script : {"3{Enter}x", "3{Enter}{Wait}{F1}"}) {
        ProfitDesk t = deskWith(script);
        EXPECT_FALSE(t.runFrom(Screen::ProfitMenu));
        EXPECT_EQ(t.current, Screen::ProfitMenu) << script;
        EXPECT_EQ(t.row(1), blanks(80));
        EXPECT_EQ(t.row(24), blanks(80));
        EXPECT_EQ(t.text(6, 34, 11), "PROFIT MENU");
        EXPECT_EQ(t.row(21), rowWith(10, "WHAT NUMBER   "));
        EXPECT_EQ(t.hc.cursorCol(), 24);
    }
}

// A missing page or one a line short raises its code on the screen that opened it, with
// nothing of the page shown; what follows is the shell's.
TEST(BadPageTest, RaisesItsCodeOnAClearedScreen) {
    struct Case {
        std::string answer;
        Screen screen;
    };
    for (const auto& c : {Case{"3", Screen::ProfitChart}, Case{"1", Screen::ItemSellingPrice},
                          Case{"2", Screen::EvaluateProfit}}) {
        // A short page raises InputPastEnd, and a missing one raises FileNotFound.
        for (const auto& [folder, code] : {std::pair{ShortPages, err::InputPastEnd}, std::pair{MissingPages, err::FileNotFound}}) {
            ProfitDesk t = deskWith(c.answer + "{Enter}", folder);
            EXPECT_FALSE(t.runFrom(Screen::ProfitMenu));
            EXPECT_EQ(t.current, c.screen) << c.answer;
            EXPECT_EQ(t.error, code) << folder << ' ' << c.answer;
            // All 25 rows are blank, because the screen was cleared before the page was read.
            for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.row(r), blanks(80)) << folder << " row " << r;
        }
    }
}

// The page is drawn from column 2, and the table's size sets how many lines must be read.
int raisedCode(ProfitDesk& t, std::string_view file, std::span<std::string> table) {
    try {
        textPage(t.session, file, table, 2);
    } catch (const RaisedError& e) {
        return e.code();
    }
    return 0;
}

TEST(TextPageTest, ReadsExactlyItsLinesWithEitherLineEnd) {
    ProfitDesk t = deskWith("");
    std::array<std::string, 24> chart;
    EXPECT_EQ(raisedCode(t, "CHARTASC", chart), 0);
    EXPECT_EQ(chart[0], "chart line 01");  // CR LF removed
    EXPECT_EQ(chart[23].substr(0, 13), "chart line 24");
    std::array<std::string, 20> price;
    EXPECT_EQ(raisedCode(t, "profasc", price), 0);
    EXPECT_EQ(price[19], "cost");  // LF only
    std::array<std::string, 22> eval;
    EXPECT_EQ(raisedCode(t, "EVALASC", eval), 0);
    EXPECT_EQ(eval[21], "evaluate line 22");  // the last line has no line end
    // The last line read is also drawn on row 22 from column 2.
    EXPECT_EQ(t.text(22, 2, 17), "evaluate line 22 ");

    std::array<std::string, 23> oneMore;
    // Asking for 23 lines from the 22-line page raises InputPastEnd.
    EXPECT_EQ(raisedCode(t, "EVALASC", oneMore), err::InputPastEnd);
    std::array<std::string, 1> one;
    EXPECT_EQ(raisedCode(t, "NOSUCHFILE", one), err::FileNotFound);
}

TEST(TextPageTest, ALineKeepsItsFirst2000BytesAndSkipsTheRest) {
    const TempFolder temp("calc-long-line");
    const auto& folder = temp.path();
    // The lines are 1999 bytes, exactly 2000, 1999 plus a lone CR, 50000 bytes, a short line, and
    // 3000 bytes with no line end.
    const std::string bytes = std::string(1999, 'a') + "\r\n" + std::string(2000, 'b') + "\r\n" +
                              std::string(1999, 'c') + "\r\r\n" + std::string(50000, 'd') + "\n" + "after\n" +
                              std::string(3000, 'e');
    std::ofstream(folder / "LONG", std::ios::binary) << bytes;
    ProfitDesk t = deskWith("", folder);
    std::array<std::string, 6> lines;
    const int code = raisedCode(t, "LONG", lines);
    std::array<std::string, 7> oneMore;
    // The same file read for seven lines shows that there are only six.
    const int past = raisedCode(t, "LONG", oneMore);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(lines[0], std::string(1999, 'a'));  // CR LF removed
    EXPECT_EQ(lines[1], std::string(2000, 'b'));
    // Only the CR directly before the LF is dropped.
    EXPECT_EQ(lines[2], std::string(1999, 'c') + "\r");  // a CR before the CR LF is part of the line
    EXPECT_EQ(lines[3], std::string(2000, 'd'));
    EXPECT_EQ(lines[4], "after");  // the next line starts after the skipped rest
    EXPECT_EQ(lines[5], std::string(2000, 'e'));  // the last line needs no line end
    EXPECT_EQ(past, err::InputPastEnd);
}

}  // namespace
}  // namespace calc
