#pragma once
#include "adding/adding.hpp"

namespace calc {

// Asks for a label and prints the tape with its total and the date; back to the sub menu.
Screen printTape(Session& s, AddingState& state);

}  // namespace calc
