#pragma once
// The profit screens: the profit menu and chart, the item selling price and the evaluation
// of two columns of figures, each over a text page read from a file.
#include "console/screen_id.hpp"
#include "console/session.hpp"

namespace calc {

struct ProfitState {};

Screen runProfit(Screen screen, Session& session, ProfitState& state);

}  // namespace calc
