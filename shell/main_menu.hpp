#pragma once
#include <string_view>

#include "desk/screen_id.hpp"
#include "shell/desk.hpp"

namespace calc {

// The maker's notice on row 25 (36 characters, in the notice foreground).
inline constexpr std::string_view MakersNotice = "(C) Holvarine Software  Version 1.00";

// Sets the normal pair and enters the main menu.
Screen resetScreenAndMainMenu(Desk& desk);
// The quick add's way back that drops the adding machine's total and carried balance too.
Screen resetTotalsAndMainMenu(Desk& desk);
// Clears the screen, draws the menu and reads choices until one is valid.
Screen mainMenu(Desk& desk);
void drawMenuBox(Session& s);

}  // namespace calc
