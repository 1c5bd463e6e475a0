/*
 * Binds each screen of the checkbook's block to its handler and its name in one compile-time
 * table. runCheckbook dispatches a screen through that table and returns the screen its handler
 * picks. checkbookScreenName reads the name from the same row. The static_assert stops the build
 * unless coversBlock holds for the table.
 */
#include "checkbook/checkbook.hpp"

#include "desk/screen_table.hpp"

namespace calc {

namespace {

// The lambdas adapt the screens that take only the Session to the handler shape every row stores.
// A screen added to the block needs a row here, placed as the check below demands.
constexpr auto Screens = screenTable<CheckbookState>(CheckbookScreens, {
    {Screen::CheckbookScreen, "CheckbookScreen", [](Session& s, CheckbookState&) { return checkbookScreen(s); }},
    {Screen::CheckbookMenu, "CheckbookMenu", checkbookMenu},
    {Screen::QuickAddStart, "QuickAddStart", [](Session& s, CheckbookState&) { return quickAddStart(s); }},
    {Screen::QuickAddAskBalance, "QuickAddAskBalance", quickAddAskBalance},
    {Screen::QuickAddCarry, "QuickAddCarry", quickAddCarry},
    {Screen::QuickAddRestart, "QuickAddRestart", quickAddRestart},
    {Screen::QuickAddClosingMenu, "QuickAddClosingMenu", quickAddClosingMenu},
    {Screen::StatementScreen, "StatementScreen", statementScreen},
    {Screen::DepositEntry, "DepositEntry", depositEntry},
    {Screen::StatementClosingMenu, "StatementClosingMenu", statementClosingMenu},
});
static_assert(Screens.coversBlock(), "every screen of the checkbook's block has its row, in list order");

}  // namespace

Screen runCheckbook(Screen screen, Session& session, CheckbookState& state) { return Screens.run(screen, session, state); }

std::string_view checkbookScreenName(Screen screen) { return Screens.name(screen); }

}  // namespace calc
