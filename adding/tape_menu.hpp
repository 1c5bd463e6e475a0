#pragma once
// The end of a tape: its total on row 1 and the sub menu that continues, clears, calculates,
// prints or leaves.
#include "adding/adding.hpp"

namespace calc {

// Adds up the tape, shows the total in place of the subtotal, then the sub menu.
Screen totalTape(Session& s, AddingState& state);
// Asks for a sub menu answer until one leads elsewhere.
Screen tapeSubMenu(Session& s, AddingState& state);

}  // namespace calc
