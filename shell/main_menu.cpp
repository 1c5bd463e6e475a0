/*
 * Draws the main menu and turns the answer into the next screen, alongside the helpers that other
 * screens return through. mainMenu paints the whole screen, and readMenu asks until one of the
 * five answers is given. The answer's index picks the Screen; the adding machine and checkbook
 * choices clear the tape entries first.
 */
#include "shell/main_menu.hpp"

#include <string>

#include "console/amount.hpp"
#include "console/cp437.hpp"
#include "desk/frames.hpp"
#include "console/number.hpp"
#include "desk/menu.hpp"

namespace calc {

Screen resetScreenAndMainMenu(Desk& desk) {
    desk.session.setNormal();
    desk.session.console.hideKeyLegend();
    return Screen::MainMenu;
}

// Double frame over rows 13 to 19 and columns 27 to 53; sides are drawn only at 27 and 53, so rows
// 14 to 18 keep columns 28 to 52 for the choices.
void drawMenuBox(Session& s) {
    s.writeAt(13, 27, glyph::DoubleTopLeft + std::string(25, glyph::DoubleHorizontal) + glyph::DoubleTopRight);
    for (int r = 14; r <= 18; ++r) {
        s.writeAt(r, 27, std::string(1, glyph::DoubleVertical));
        s.writeAt(r, 53, std::string(1, glyph::DoubleVertical));
    }
    s.writeAt(19, 27, glyph::DoubleBottomLeft + std::string(25, glyph::DoubleHorizontal) + glyph::DoubleBottomRight);
}

Screen resetTotalsAndMainMenu(Desk& desk) {
    resetTotals(desk.adding);
    return Screen::MainMenu;
}

namespace {

void drawMainMenu(Session& s) {
    auto& con = s.console;
    con.clearScreen();
    s.writeAt(3, 32, "HOLVARINE SOFTWARE");
    s.writeAt(5, 37, "Presents");
    s.setNormal();
    s.writeAt(8, 24, " THE VORTELLIBUS ADDING MACHINE ");
    s.writeAt(11, 36, "Main Menu");
    con.placeCursor(25, 23);
    // Sets the notice foreground and keeps the background; the setNormal that follows keeps the
    // box and choices out of the notice colour.
    con.setColours(roundToInteger(s.palette.notice.fg), std::nullopt);
    con.writeText(MakersNotice, LineEnd::No);
    s.setNormal();
    drawMenuBox(s);
    s.writeHighlighted(14, 29, "   1. ADDING MACHINE   ");
    s.writeHighlighted(15, 29, "   2. PROFIT MENU      ");
    s.writeHighlighted(16, 29, "   3. CHECKBOOK        ");
    s.writeHighlighted(17, 29, "   4. INSTRUCTIONS     ");
    s.writeHighlighted(18, 29, "   5. QUIT             ");
}

}  // namespace

Screen mainMenu(Desk& desk) {
    Session& s = desk.session;
    drawMainMenu(s);
    const std::size_t answer =
        readMenu(s, {.row = 21, .column = 15, .prompt = "What Number ", .answers = {"1", "2", "3", "4", "5"}});
    // The index follows the answers list, so case 0 is "1". The checkbook also clears the screen
    // and draws the tape frame here.
    switch (answer) {
    case 0:
        clearTapeEntries(desk.adding);
        return Screen::OpenTape;
    case 1: return Screen::ProfitMenu;
    case 2:
        s.console.clearScreen();
        clearTapeEntries(desk.adding);
        drawTapeFrame(s);
        return Screen::CheckbookScreen;
    case 3: return Screen::Instructions;
    case 4:
        s.console.clearScreen();
        return Screen::Quit;
    }
    answerOutsideMenu(answer);
}

}  // namespace calc
