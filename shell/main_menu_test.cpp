/*
 * Checks the main menu cell by cell, how it handles invalid answers and answers with commas, which
 * choices clear the adding machine's entries, and what the checkbook and quit choices leave on
 * screen.
 */
#include "shell/main_menu.hpp"

#include <gtest/gtest.h>

#include "testsupport/desk_fixture.hpp"

namespace calc {
namespace {

// Places text at a 1-based column: at(27, x) puts 26 spaces before x.
std::string at(int col, std::string_view text) { return std::string(static_cast<std::size_t>(col - 1), ' ') + std::string(text); }
std::string padded(std::string s) { return s + std::string(80 - s.size(), ' '); }

TEST(MainMenuTest, DrawsTheWholeMenuCellByCell) {
    TestDesk t;
    EXPECT_FALSE(t.runFrom(Screen::MainMenu));
    std::vector<std::string> rows(25, std::string(80, ' '));
    rows[2] = padded(at(32, "HOLVARINE SOFTWARE"));
    rows[4] = padded(at(37, "Presents"));
    rows[7] = padded(at(24, " THE VORTELLIBUS ADDING MACHINE "));
    rows[10] = padded(at(36, "Main Menu"));
    std::string top = "╔", bottom = "╚";
    for (int i = 0; i < 25; ++i) top += "═", bottom += "═";
    // The frame row holds 27 box characters in columns 27 to 53, so 27 spaces fill columns 54 to
    // 80.
    rows[12] = at(27, top + "╗") + std::string(27, ' ');
    const char* choices[] = {"   1. ADDING MACHINE   ", "   2. PROFIT MENU      ", "   3. CHECKBOOK        ",
                             "   4. INSTRUCTIONS     ", "   5. QUIT             "};
    // Each choice row is side, space, the 23-character choice in columns 29 to 51, space, side.
    for (int i = 0; i < 5; ++i) rows[13 + i] = at(27, "║ " + std::string(choices[i]) + " ║") + std::string(27, ' ');
    rows[18] = at(27, bottom + "╝") + std::string(27, ' ');
    rows[20] = padded(at(15, "What Number "));
    rows[24] = padded(at(23, MakersNotice));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.row(r), rows[static_cast<std::size_t>(r - 1)]) << "row " << r;

    const auto normal = t.normalAttr();
    const auto highlight = t.highlightAttr();
    EXPECT_EQ(t.attr(1, 1), normal);
    EXPECT_EQ(t.attr(8, 24), normal);
    EXPECT_EQ(t.attr(13, 27), normal);
    for (int r = 14; r <= 18; ++r) {
        EXPECT_EQ(t.attr(r, 28), normal) << r;
        EXPECT_EQ(t.attr(r, 29), highlight) << r;
        EXPECT_EQ(t.attr(r, 51), highlight) << r;
        EXPECT_EQ(t.attr(r, 52), normal) << r;
    }
    // The 36-character notice runs from column 23 to 58; column 59 is back to the normal pair.
    EXPECT_EQ(t.attr(25, 23), attrOf(0, 9));  // notice foreground on the normal background
    EXPECT_EQ(t.attr(25, 58), attrOf(0, 9));
    EXPECT_EQ(t.attr(25, 59), normal);
    // The cursor waits after the prompt: column 15 plus the 12 characters of "What Number " gives
    // 27.
    EXPECT_EQ(t.hc.cursorRow(), 21);
    EXPECT_EQ(t.hc.cursorCol(), 27);
    EXPECT_TRUE(t.hc.cursorVisible());
}

TEST(MainMenuTest, MakersNoticeIs36Characters) { EXPECT_EQ(MakersNotice.size(), 36u); }

TEST(MainMenuTest, InvalidAnswersAskAgainWithoutRedraw) {
    // Three invalid answers: 6 is not among the five, then an empty answer, then abc. The script
    // ends while the menu is still reading.
    TestDesk t("6{Enter}{Enter}abc{Enter}");
    EXPECT_FALSE(t.runFrom(Screen::MainMenu));
    EXPECT_EQ(t.desk.current, Screen::MainMenu);
    // Each answer stays on its row; the prompt is written again at row 21, column 15.
    EXPECT_EQ(t.text(21, 15, 15), "What Number abc");
    // The answer is not carried onto the next row, and the title still standing shows the menu was
    // not redrawn.
    EXPECT_EQ(t.text(22, 1, 10), std::string(10, ' '));
    EXPECT_EQ(t.text(3, 32, 18), "HOLVARINE SOFTWARE");
    EXPECT_EQ(t.hc.cursorRow(), 21);
    EXPECT_EQ(t.hc.cursorCol(), 27);
}

struct ChoiceCase {
    std::string answer;
    Screen next;
};

class MainMenuChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(MainMenuChoiceTest, CommasAreRemovedBeforeTheComparison) {
    // ",1," and "5," are both taken, so commas are removed before the answer is compared.
    TestDesk t(GetParam().answer + "{Enter}");
    // Entry 7, the total and the carried balance are set so the checks afterwards show which
    // choices clear what.
    t.desk.adding.tapeEntry[7] = 5;
    t.desk.adding.tapeTotal = 5;
    t.desk.adding.carriedBalance = 12;
    Desk& d = t.desk;
    t.hc.console.placeCursor(1, 1);
    try {
        // mainMenu is called directly to see the Screen it returns; ScriptEnded means the script
        // ran out before any answer was taken.
        EXPECT_EQ(mainMenu(d), GetParam().next);
    } catch (const ScriptEnded&) {
        ADD_FAILURE() << "answer not taken: " << GetParam().answer;
    }
    // The adding machine and the checkbook start from cleared entries; the other choices keep them.
    const bool clears = GetParam().next == Screen::OpenTape || GetParam().next == Screen::CheckbookScreen;
    EXPECT_EQ(d.adding.tapeEntry[7], clears ? 0 : 5);
    EXPECT_EQ(d.adding.tapeTotal, clears ? 0 : 5);
    EXPECT_EQ(d.adding.carriedBalance, 12);  // the menu resets no total
}

INSTANTIATE_TEST_SUITE_P(Cases, MainMenuChoiceTest,
                         ::testing::Values(ChoiceCase{"1", Screen::OpenTape}, ChoiceCase{",1,", Screen::OpenTape},
                                           ChoiceCase{"2", Screen::ProfitMenu},
                                           ChoiceCase{"3", Screen::CheckbookScreen},
                                           ChoiceCase{"4", Screen::Instructions}, ChoiceCase{"5,", Screen::Quit}));

TEST(MainMenuTest, ChoiceThreeDrawsTheTapeFrameOnACleanScreen) {
    TestDesk t("3{Enter}");
    EXPECT_EQ(mainMenu(t.desk), Screen::CheckbookScreen);
    // The tape frame's marks, with the title row now blank, show the screen was cleared before the
    // frame was drawn.
    EXPECT_EQ(t.text(1, 1, 1), "│");
    EXPECT_EQ(t.text(22, 1, 2), "└─");
    EXPECT_EQ(t.text(3, 32, 18), std::string(18, ' '));
}

TEST(MainMenuTest, QuitClearsTheScreenAndEnds) {
    TestDesk t("5{Enter}");
    // runFrom returns true once Quit is reached, and every row is left blank.
    EXPECT_TRUE(t.runFrom(Screen::MainMenu));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.row(r), std::string(80, ' '));
}

}  // namespace
}  // namespace calc
