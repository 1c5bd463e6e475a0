#pragma once
// The profit screens: the profit menu and chart, the item selling price and the evaluation
// of two columns of figures, each over a text page read from a file.
#include <array>
#include <string>
#include <string_view>

#include "console/amount.hpp"
#include "desk/screen_id.hpp"
#include "desk/session.hpp"

namespace calc {

// The item selling price screen: one cost, five mark-ups on it.
struct ItemPriceState {
    Amount itemCost = 0;
    Amount thirdMarkup = 0;                  // a third of the cost, down to whole cents
    Amount halfMarkup = 0;                   // half the cost, down to whole cents
    std::array<Amount, 5> columnPrice{};     // columns 1-5 are [0]-[4]
    std::array<Amount, 5> columnProfit12{};  // the profit over cost on twelve items
    std::array<std::string, 20> priceTextLines;
    std::string priceAnswer;
};

// The evaluate profit screen: entries are held as typed (cents) and shown divided by 100.
struct EvaluationState {
    std::array<Amount, 10> firstColumnEntry{};
    std::array<Amount, 10> secondColumnEntry{};
    Amount firstColumnTotal = 0;
    Amount secondColumnTotal = 0;
    Amount columnDifference = 0;
    Amount columnRatio = 0;
    Amount marginShare = 0;
    std::array<std::string, 22> evalTextLines;
    std::string evalAnswer;
};

struct ProfitState {
    std::array<std::string, 24> chartLines;
    std::string profitMenuAnswer;
    ItemPriceState item;
    EvaluationState evaluation;
};

// Runs one screen of the profit block and returns the screen to go on with.
Screen runProfit(Screen screen, Session& session, ProfitState& state);
// The name of a screen of the block, as the source spells it.
std::string_view profitScreenName(Screen screen);

}  // namespace calc
