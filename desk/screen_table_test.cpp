/*
 * Checks ScreenTable with a three-screen family taken from the adding-machine block. The
 * static_asserts show, at compile time, that coversBlock refuses each kind of bad table and that
 * the four family blocks tile the screen list. The runtime tests show that run dispatches by
 * screen in any order. They also show that a screen outside the block throws before any function
 * runs.
 */
#include "desk/screen_table.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "desk/session.hpp"
#include "testsupport/family_fixture.hpp"

namespace calc {
namespace {

// A family of three screens taken from the list, with a state that records what ran.
struct Trail {
    // One digit for each function run, in call order.
    std::string ran;
};

// OpenTape up to, not including, TotalTape: three screens.
constexpr ScreenBlock Three{Screen::OpenTape, Screen::TotalTape};

// Each function appends its digit and returns the next screen; MainMenu lies outside the block and
// is only returned, never run here.
Screen first(Session&, Trail& t) {
    t.ran += "1";
    return Screen::OfferBalance;
}
Screen second(Session&, Trail& t) {
    t.ran += "2";
    return Screen::CompleteFirstEntry;
}
Screen third(Session&, Trail& t) {
    t.ran += "3";
    return Screen::MainMenu;
}

constexpr auto Whole = screenTable<Trail>(Three, {
    {Screen::OpenTape, "OpenTape", first},
    {Screen::OfferBalance, "OfferBalance", second},
    {Screen::CompleteFirstEntry, "CompleteFirstEntry", third},
});

// Each way a table can fail its block, checked as the families' tables are: at compile time.
static_assert(Three.size() == 3 && Three.holds(Screen::OpenTape) && Three.holds(Screen::CompleteFirstEntry) &&
              !Three.holds(Screen::TotalTape) && !Three.holds(Screen::Quit));
static_assert(Whole.coversBlock());
static_assert(!screenTable<Trail>(Three, {
                   {Screen::OpenTape, "OpenTape", first},
                   {Screen::OfferBalance, "OfferBalance", second},
               }).coversBlock(),
              "a screen of the block without its row");
static_assert(!screenTable<Trail>(Three, {
                   {Screen::OpenTape, "OpenTape", first},
                   {Screen::CompleteFirstEntry, "CompleteFirstEntry", third},
                   {Screen::OfferBalance, "OfferBalance", second},
               }).coversBlock(),
              "rows out of list order");
static_assert(!screenTable<Trail>(Three, {
                   {Screen::OpenTape, "OpenTape", first},
                   {Screen::OpenTape, "OpenTape", first},
                   {Screen::CompleteFirstEntry, "CompleteFirstEntry", third},
               }).coversBlock(),
              "a screen twice");
// The count matches, but the first row already differs from block.first, so the check fails at row
// 0.
static_assert(!screenTable<Trail>(Three, {
                   {Screen::OfferBalance, "OfferBalance", second},
                   {Screen::CompleteFirstEntry, "CompleteFirstEntry", third},
                   {Screen::TotalTape, "TotalTape", first},
               }).coversBlock(),
              "rows of a neighbouring block");

// The blocks of the list follow each other and hold every screen once.
static_assert(ShellScreens.first == Screen::MainMenu && ShellScreens.end == AddingScreens.first &&
              AddingScreens.end == CheckbookScreens.first && CheckbookScreens.end == ProfitScreens.first &&
              ProfitScreens.end == Screen::End);
// Together with the blocks following each other, this sum puts every screen in exactly one block.
static_assert(ShellScreens.size() + AddingScreens.size() + CheckbookScreens.size() + ProfitScreens.size() == ScreenCount);

// SessionFixture supplies the `session` each run receives.
class ScreenTableTest : public ::testing::Test, public SessionFixture<> {
protected:
    Trail trail;
};

TEST_F(ScreenTableTest, RunsTheRowOfEachScreenAndGivesItsName) {
    EXPECT_EQ(Whole.run(Screen::OpenTape, session, trail), Screen::OfferBalance);
    EXPECT_EQ(Whole.run(Screen::CompleteFirstEntry, session, trail), Screen::MainMenu);
    EXPECT_EQ(Whole.run(Screen::OfferBalance, session, trail), Screen::CompleteFirstEntry);
    // The trail shows call order, not row order.
    EXPECT_EQ(trail.ran, "132");
    EXPECT_EQ(Whole.name(Screen::OfferBalance), "OfferBalance");
}

TEST_F(ScreenTableTest, RefusesAScreenOutsideItsBlock) {
    for (const Screen outside : {Screen::MainMenu, Screen::Quit, Screen::TotalTape, Screen::EvaluateProfit}) {
        // Below the block, MainMenu's index 0 minus OpenTape's 5 wraps to a huge size_t; above it,
        // TotalTape gives 8 - 5 = 3, past the last row. Either way rows.at throws.
        EXPECT_THROW(Whole.run(outside, session, trail), std::out_of_range) << screenIndex(outside);
        EXPECT_THROW((void)Whole.name(outside), std::out_of_range) << screenIndex(outside);
    }
    EXPECT_EQ(trail.ran, "");
}

}  // namespace
}  // namespace calc
