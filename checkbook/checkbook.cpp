#include "checkbook/checkbook.hpp"

namespace calc {

Screen runCheckbook(Screen screen, Session& session, CheckbookState& state) {
    switch (screen) {
    case Screen::CheckbookScreen: return checkbookScreen(session);
    case Screen::CheckbookMenu: return checkbookMenu(session, state);
    case Screen::QuickAddStart: return quickAddStart(session);
    case Screen::QuickAddAskBalance: return quickAddAskBalance(session, state);
    case Screen::QuickAddCarry: return quickAddCarry(session, state);
    case Screen::QuickAddRestart: return quickAddRestart(session, state);
    case Screen::QuickAddClosingMenu: return quickAddClosingMenu(session, state);
    case Screen::StatementScreen: return statementScreen(session, state);
    case Screen::DepositEntry: return depositEntry(session, state);
    case Screen::StatementClosingMenu: return statementClosingMenu(session, state);
    default: return Screen::MainMenu;
    }
}

}  // namespace calc
