#include "profit/profit.hpp"

namespace calc {

Screen runProfit(Screen, Session&, ProfitState&) { return Screen::MainMenu; }

}  // namespace calc
