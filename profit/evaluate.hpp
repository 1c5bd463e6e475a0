#pragma once
// The evaluate profit screen: two columns of up to ten amounts over the "EVALASC" page,
// their totals, the difference and the difference as a share of the second total.
#include "desk/screen_id.hpp"
#include "desk/session.hpp"
#include "profit/profit.hpp"

namespace calc {

Screen evaluateProfit(Session& s, EvaluationState& state);
// Sets the twenty entries and the five results to 0 and the answer to the empty text.
void resetEvaluation(EvaluationState& state);

}  // namespace calc
