#pragma once
// The checkbook: the quick add with its running balances and the reconciliation of the
// checkbook with the bank statement.
#include "adding/adding.hpp"
#include "console/screen_id.hpp"
#include "console/session.hpp"

namespace calc {

struct CheckbookState {};

Screen runCheckbook(Screen screen, Session& session, AddingState& adding, CheckbookState& state);

}  // namespace calc
