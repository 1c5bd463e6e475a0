#pragma once
// Every screen of calcmain: a screen is entered by a jump and never returns, so the program
// is one dispatch loop over these states. Each screen function returns the next one.

namespace calc {

enum class Screen {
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
};

}  // namespace calc
