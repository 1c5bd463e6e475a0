#include "adding/adding.hpp"

#include "adding/muldiv.hpp"
#include "adding/printed_tape.hpp"
#include "adding/tape.hpp"
#include "adding/tape_menu.hpp"

namespace calc {

void clearTapeEntries(AddingState& state) {
    state.tapeEntry.fill(0);
    state.tapeTotal = 0;
}

void resetTotals(AddingState& state) {
    state.tapeTotal = 0;
    state.carriedBalance = 0;
}

Screen runAdding(Screen screen, Session& session, AddingState& state) {
    switch (screen) {
    case Screen::OpenTape: return openTape(session, state);
    case Screen::OfferBalance: return offerBalance(session, state);
    case Screen::CompleteFirstEntry: return completeFirstEntry(session, state);
    case Screen::TotalTape: return totalTape(session, state);
    case Screen::TapeSubMenu: return tapeSubMenu(session, state);
    case Screen::MultiplyScreen: return multiplyScreen(session, state);
    case Screen::MultiplySubMenu: return multiplySubMenu(session, state);
    case Screen::DivideScreen: return divideScreen(session, state);
    case Screen::DivideSubMenu: return divideSubMenu(session, state);
    case Screen::PrintTape: return printTape(session, state);
    default: return Screen::MainMenu;
    }
}

}  // namespace calc
