#pragma once
// The tape: up to 60 amounts typed one per line in three columns of 20, with the running
// subtotal on row 1. Every way out of it leads to totalTape.
#include "adding/adding.hpp"
#include "console/amount.hpp"

namespace calc {

// Draws the adding-machine screen and starts a new tape (main menu choice 1).
Screen openTape(Session& s, AddingState& state);
// Offers carriedBalance for line 1 of a new tape, on the open screen without redrawing it.
Screen offerBalance(Session& s, AddingState& state);
// Finishes line 1 from tapeEntry[1] (0, so it takes carriedBalance) and goes on at line 2.
Screen completeFirstEntry(Session& s, AddingState& state);
// Recomputes tapeSubtotal and shows it on row 1.
void showSubtotal(Session& s, AddingState& state);

// The sum of the 60 entries, evaluated in extended precision.
Amount tapeSum(const AddingState& state);

}  // namespace calc
