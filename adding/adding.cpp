/*
 * Runs the adding machine's screens from one constant table that pairs each Screen value with its
 * name and its handler. runAdding and addingScreenName both look up that table. The two reset
 * helpers clear either the tape's entries and total, or the total and the carried balance, for the
 * handlers to call.
 */
#include "adding/adding.hpp"

#include "adding/muldiv.hpp"
#include "adding/printed_tape.hpp"
#include "adding/tape.hpp"
#include "adding/tape_menu.hpp"
#include "desk/screen_table.hpp"

namespace calc {

void clearTapeEntries(AddingState& state) {
    state.tapeEntry.fill(0);
    state.tapeTotal = 0;
}

void resetTotals(AddingState& state) {
    state.tapeTotal = 0;
    state.carriedBalance = 0;
}

namespace {

constexpr auto Screens = screenTable<AddingState>(AddingScreens, {
    {Screen::OpenTape, "OpenTape", openTape},
    {Screen::OfferBalance, "OfferBalance", offerBalance},
    {Screen::CompleteFirstEntry, "CompleteFirstEntry", completeFirstEntry},
    {Screen::TotalTape, "TotalTape", totalTape},
    {Screen::TapeSubMenu, "TapeSubMenu", tapeSubMenu},
    {Screen::MultiplyScreen, "MultiplyScreen", multiplyScreen},
    {Screen::MultiplySubMenu, "MultiplySubMenu", multiplySubMenu},
    {Screen::DivideScreen, "DivideScreen", divideScreen},
    {Screen::DivideSubMenu, "DivideSubMenu", divideSubMenu},
    {Screen::PrintTape, "PrintTape", printTape},
});
// A failing check stops the build, so this table must change whenever the block's list of screens
// does.
static_assert(Screens.coversBlock(), "every screen of the adding machine's block has its row, in list order");

}  // namespace

Screen runAdding(Screen screen, Session& session, AddingState& state) { return Screens.run(screen, session, state); }

std::string_view addingScreenName(Screen screen) { return Screens.name(screen); }

}  // namespace calc
