/*
 * Builds one table for the profit block that maps each screen to its name and its handler.
 * runProfit dispatches through it, and profitScreenName looks the name up. The item and evaluation
 * handlers are handed only their own part of ProfitState. The static_assert checks at compile time
 * that the table covers the block in list order.
 */
#include "profit/profit.hpp"

#include "desk/screen_table.hpp"
#include "profit/evaluate.hpp"
#include "profit/item_price.hpp"
#include "profit/profit_menu.hpp"

namespace calc {

namespace {

constexpr auto Screens = screenTable<ProfitState>(ProfitScreens, {
    {Screen::ProfitMenu, "ProfitMenu", showProfitMenu},
    {Screen::ProfitChart, "ProfitChart", showProfitChart},
    {Screen::ItemSellingPrice, "ItemSellingPrice", [](Session& s, ProfitState& st) { return itemSellingPrice(s, st.item); }},
    {Screen::EvaluateProfit, "EvaluateProfit", [](Session& s, ProfitState& st) { return evaluateProfit(s, st.evaluation); }},
});
static_assert(Screens.coversBlock(), "every screen of the profit block has its row, in list order");

}  // namespace

Screen runProfit(Screen screen, Session& session, ProfitState& state) { return Screens.run(screen, session, state); }

std::string_view profitScreenName(Screen screen) { return Screens.name(screen); }

}  // namespace calc
