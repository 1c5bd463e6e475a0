#include "profit/profit.hpp"

#include "profit/evaluate.hpp"
#include "profit/item_price.hpp"
#include "profit/profit_menu.hpp"

namespace calc {

Screen runProfit(Screen screen, Session& session, ProfitState& state) {
    switch (screen) {
    case Screen::ProfitMenu: return showProfitMenu(session, state);
    case Screen::ProfitChart: return showProfitChart(session, state);
    case Screen::ItemSellingPrice: return itemSellingPrice(session, state.item);
    case Screen::EvaluateProfit: return evaluateProfit(session, state.evaluation);
    default: return Screen::MainMenu;
    }
}

}  // namespace calc
