#pragma once
// The item selling price screen: five selling prices at fixed mark-ups on one item's cost,
// with the profit on twelve items at each, over the "profasc" page.
#include "console/amount.hpp"
#include "desk/screen_id.hpp"
#include "desk/session.hpp"
#include "profit/profit.hpp"

namespace calc {

// Costs above this are refused.
inline constexpr Amount CostLimit = 833;

Screen itemSellingPrice(Session& s, ItemPriceState& state);
// Works out the five prices and twelve-fold profits of state.itemCost, showing each
// column as soon as it is known.
void showItemPrices(Session& s, ItemPriceState& state);
void showOverLimit(Session& s);
void clearPriceFields(Session& s);
void clearPriceLowerRows(Session& s);

}  // namespace calc
