#pragma once
// Everything calcmain keeps for the whole run: the session and the state of each subsystem.
// All amounts start at 0 and all texts empty.
#include "adding/adding.hpp"
#include "checkbook/checkbook.hpp"
#include "desk/session.hpp"
#include "profit/profit.hpp"

namespace calc {

struct Desk {
    explicit Desk(Session& s) : session(s) {}

    Session& session;
    AddingState adding;
    CheckbookState checkbook;
    ProfitState profit;
    // The screen the dispatch loop is running.
    Screen current = Screen::MainMenu;
};

}  // namespace calc
