#pragma once
// The profit menu, the hub of the profit screens, and the profit chart page.
#include "desk/screen_id.hpp"
#include "desk/session.hpp"
#include "profit/profit.hpp"

namespace calc {

Screen showProfitMenu(Session& s, ProfitState& state);
void drawProfitMenuBox(Session& s);
// The 24 lines of "CHARTASC" until a key is pressed.
Screen showProfitChart(Session& s, ProfitState& state);

}  // namespace calc
