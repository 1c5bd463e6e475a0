#include "shell/dispatch.hpp"

#include "desk/error_report.hpp"
#include "shell/error_handler.hpp"
#include "shell/instructions.hpp"
#include "shell/main_menu.hpp"
#include "shell/start_up.hpp"

namespace calc {

Screen runScreen(Screen screen, Desk& desk) {
    switch (screen) {
    case Screen::MainMenu: return mainMenu(desk);
    case Screen::ResetScreenAndMainMenu: return resetScreenAndMainMenu(desk);
    case Screen::ResetTotalsAndMainMenu: return resetTotalsAndMainMenu(desk);
    case Screen::Instructions: return showInstructions(desk.session);
    case Screen::Quit: return Screen::Quit;
    case Screen::OpenTape:
    case Screen::OfferBalance:
    case Screen::CompleteFirstEntry:
    case Screen::TotalTape:
    case Screen::TapeSubMenu:
    case Screen::MultiplyScreen:
    case Screen::MultiplySubMenu:
    case Screen::DivideScreen:
    case Screen::DivideSubMenu:
    case Screen::PrintTape: return runAdding(screen, desk.session, desk.adding);
    case Screen::CheckbookScreen:
    case Screen::CheckbookMenu:
    case Screen::QuickAddStart:
    case Screen::QuickAddAskBalance:
    case Screen::QuickAddCarry:
    case Screen::QuickAddRestart:
    case Screen::QuickAddClosingMenu:
    case Screen::StatementScreen:
    case Screen::DepositEntry:
    case Screen::StatementClosingMenu: return runCheckbook(screen, desk.session, desk.checkbook);
    case Screen::ProfitMenu:
    case Screen::ProfitChart:
    case Screen::ItemSellingPrice:
    case Screen::EvaluateProfit: return runProfit(screen, desk.session, desk.profit);
    }
    return Screen::MainMenu;
}

namespace {

// A null first screen means start-up.
std::optional<RaisedError> dispatch(Desk& desk, std::optional<Screen> first, const ScreenRunner& run) {
    Screen next = first.value_or(Screen::MainMenu);
    bool started = first.has_value();
    for (;;) {
        try {
            desk.current = next;
            next = started ? run(next, desk) : startUp(desk);
            started = true;
            if (next == Screen::Quit) return std::nullopt;
        } catch (const RaisedError& e) {
            started = true;
            try {
                next = printerErrorHandler(desk.session, e.code());
            } catch (const RaisedError& fatal) {
                errorReport(desk.session.console, fatal);
                return fatal;
            }
        }
    }
}

}  // namespace

std::optional<RaisedError> runCalcmain(Desk& desk, const ScreenRunner& run) { return dispatch(desk, std::nullopt, run); }

std::optional<RaisedError> runFrom(Desk& desk, Screen first, const ScreenRunner& run) {
    return dispatch(desk, first, run);
}

}  // namespace calc
