#pragma once
// Every screen of calcmain: a screen is entered by a jump and never returns, so the program
// is one dispatch loop over these states. Each screen function returns the next one.
//
// Each family's screens form one block of the list, its entry screen first. A new screen
// goes into its family's block here and gets its row in the family's screen table; the
// table's check refuses to compile until both are done.
#include <cstddef>
#include <cstdint>

namespace calc {

enum class Screen : std::uint8_t {
    // shell
    MainMenu,
    ResetScreenAndMainMenu,
    ResetTotalsAndMainMenu,
    Instructions,
    Quit,
    // adding machine
    OpenTape,
    OfferBalance,
    CompleteFirstEntry,
    TotalTape,
    TapeSubMenu,
    MultiplyScreen,
    MultiplySubMenu,
    DivideScreen,
    DivideSubMenu,
    PrintTape,
    // checkbook
    CheckbookScreen,
    CheckbookMenu,
    QuickAddStart,
    QuickAddAskBalance,
    QuickAddCarry,
    QuickAddRestart,
    QuickAddClosingMenu,
    StatementScreen,
    DepositEntry,
    StatementClosingMenu,
    // profit
    ProfitMenu,
    ProfitChart,
    ItemSellingPrice,
    EvaluateProfit,
    // Not a screen: the end of the list. New screens go above it.
    End,
};

// The place of a screen in the list.
constexpr std::size_t screenIndex(Screen s) { return static_cast<std::size_t>(s); }

// The number of screens.
inline constexpr std::size_t ScreenCount = screenIndex(Screen::End);

// One family's block of the list: from its first screen up to, not including, the next
// family's first.
struct ScreenBlock {
    Screen first;
    Screen end;

    constexpr bool holds(Screen s) const { return s >= first && s < end; }
    constexpr std::size_t size() const { return screenIndex(end) - screenIndex(first); }
};

inline constexpr ScreenBlock ShellScreens{Screen::MainMenu, Screen::OpenTape};
inline constexpr ScreenBlock AddingScreens{Screen::OpenTape, Screen::CheckbookScreen};
inline constexpr ScreenBlock CheckbookScreens{Screen::CheckbookScreen, Screen::ProfitMenu};
inline constexpr ScreenBlock ProfitScreens{Screen::ProfitMenu, Screen::End};

}  // namespace calc
