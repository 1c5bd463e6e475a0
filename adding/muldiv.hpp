#pragma once
// The two-box calculator in the right-hand panel of the adding-machine screen: the upper box
// multiplies, the lower box divides. Its results are shown only; the way back to the tape
// offers the tape's total as the carried balance.
#include "adding/adding.hpp"

namespace calc {

Screen multiplyScreen(Session& s, AddingState& state);
Screen multiplySubMenu(Session& s, AddingState& state);
Screen divideScreen(Session& s, AddingState& state);
Screen divideSubMenu(Session& s, AddingState& state);

// Blanks the whole panel, labels included, and resets its values.
void clearMulDivPanel(Session& s, MulDivValues& values);
// Blanks the input and result rows of the multiply box; its labels stay.
void clearMultiplyBox(Session& s);
// Blanks the input and result rows of the divide box and sets its three values to 0.
void clearDivideBox(Session& s, MulDivValues& values);

}  // namespace calc
