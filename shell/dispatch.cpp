/*
 * Runs calcmain as a loop of screens, where each screen returns the id of the next. runScreen
 * sends an id to the adding, checkbook or profit runner when that family's block holds it, and to
 * the shell's own table otherwise. The loop records the running screen in desk.current and runs
 * start-up once when no first screen is given. Every RaisedError goes to printerErrorHandler,
 * whose screen runs next. An error raised by the handler itself is reported and returned, and Quit
 * ends the loop with no error.
 */
#include "shell/dispatch.hpp"

#include "desk/error_report.hpp"
#include "desk/screen_table.hpp"
#include "shell/error_handler.hpp"
#include "shell/instructions.hpp"
#include "shell/main_menu.hpp"
#include "shell/start_up.hpp"

namespace calc {

namespace {

// The names in this table are what screenName returns for the shell's screens; the dispatch test
// needs each one to be non-empty and used by no other screen of any family.
constexpr auto Screens = screenTable<Desk>(ShellScreens, {
    {Screen::MainMenu, "MainMenu", [](Session&, Desk& desk) { return mainMenu(desk); }},
    {Screen::ResetScreenAndMainMenu, "ResetScreenAndMainMenu", [](Session&, Desk& desk) { return resetScreenAndMainMenu(desk); }},
    {Screen::ResetTotalsAndMainMenu, "ResetTotalsAndMainMenu", [](Session&, Desk& desk) { return resetTotalsAndMainMenu(desk); }},
    {Screen::Instructions, "Instructions", [](Session& s, Desk&) { return showInstructions(s); }},
    {Screen::Quit, "Quit", [](Session&, Desk&) { return Screen::Quit; }},
});
static_assert(Screens.coversBlock(), "every screen of the shell's block has its row, in list order");

// The blocks follow each other from the first screen to the end of the list, so every screen
// lies in one of the families below.
static_assert(screenIndex(ShellScreens.first) == 0 && ShellScreens.end == AddingScreens.first &&
              AddingScreens.end == CheckbookScreens.first && CheckbookScreens.end == ProfitScreens.first &&
              ProfitScreens.end == Screen::End);

}  // namespace

Screen runScreen(Screen screen, Desk& desk) {
    // The blocks don't overlap, so the order of these checks doesn't change the result; a screen
    // held by none of the three falls through to the shell table.
    if (AddingScreens.holds(screen)) return runAdding(screen, desk.session, desk.adding);
    if (CheckbookScreens.holds(screen)) return runCheckbook(screen, desk.session, desk.checkbook);
    if (ProfitScreens.holds(screen)) return runProfit(screen, desk.session, desk.profit);
    return Screens.run(screen, desk.session, desk);
}

std::string_view screenName(Screen screen) {
    if (AddingScreens.holds(screen)) return addingScreenName(screen);
    if (CheckbookScreens.holds(screen)) return checkbookScreenName(screen);
    if (ProfitScreens.holds(screen)) return profitScreenName(screen);
    return Screens.name(screen);
}

namespace {

// A null first screen means start-up.
std::optional<RaisedError> dispatch(Desk& desk, std::optional<Screen> first, const ScreenRunner& run) {
    // Without a first screen, desk.current reads MainMenu while start-up runs, and start-up's
    // return value becomes the first screen that is actually run.
    Screen next = first.value_or(Screen::MainMenu);
    bool started = first.has_value();
    for (;;) {
        try {
            desk.current = next;
            next = started ? run(next, desk) : startUp(desk);
            started = true;
            if (next == Screen::Quit) return std::nullopt;
        } catch (const RaisedError& e) {
            // Set here too, so that an error raised during start-up never runs start-up again; the
            // screen the handler returns runs next instead.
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
