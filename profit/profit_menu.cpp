#include "profit/profit_menu.hpp"

#include <string>

#include "console/cp437.hpp"
#include "console/number.hpp"
#include "desk/menu.hpp"
#include "profit/text_page.hpp"

namespace calc {

void drawProfitMenuBox(Session& s) {
    s.writeAt(13, 27, glyph::DoubleTopLeft + std::string(25, glyph::DoubleHorizontal) + glyph::DoubleTopRight);
    for (int r = 14; r <= 17; ++r) {
        s.writeAt(r, 27, std::string(1, glyph::DoubleVertical), LineEnd::No);
        s.writeAt(r, 53, std::string(1, glyph::DoubleVertical));
    }
    s.writeAt(18, 27, glyph::DoubleBottomLeft + std::string(25, glyph::DoubleHorizontal) + glyph::DoubleBottomRight);
}

Screen showProfitMenu(Session& s, ProfitState& state) {
    s.console.clearScreen();
    s.writeAt(6, 34, "PROFIT MENU");
    drawProfitMenuBox(s);
    s.writeHighlighted(14, 29, " 1. ITEM SELLING PRICE ");
    s.writeHighlighted(15, 29, " 2. EVALUATE PROFIT    ");
    s.writeHighlighted(16, 29, " 3. PROFIT CHART       ");
    s.writeHighlighted(17, 29, " 4. MAIN MENU          ");
    // An answer that selects nothing only brings the prompt back; nothing is redrawn.
    static constexpr Screen Choices[] = {Screen::ItemSellingPrice, Screen::EvaluateProfit, Screen::ProfitChart,
                                         Screen::MainMenu};
    return Choices[readMenu(s, {.row = 21, .column = 10, .prompt = "WHAT NUMBER   ", .answers = {"1", "2", "3", "4"}},
                            &state.profitMenuAnswer)];
}

Screen showProfitChart(Session& s, ProfitState& state) {
    s.console.clearScreen();
    s.console.hideKeyLegend();
    textPage(s, "CHARTASC", state.chartLines, 2);
    // The prompt sits over columns 27-51 of the chart's last line; a key typed ahead ends
    // the wait at once.
    s.writeAt(24, 27, "PRESS ANY KEY TO CONTINUE", LineEnd::No);
    s.console.waitKey();
    return Screen::ProfitMenu;
}

}  // namespace calc
