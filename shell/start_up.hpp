#pragma once
#include <array>

#include "desk/screen_id.hpp"
#include "shell/desk.hpp"

namespace calc {

// Reads the eight colour numbers of the colour file into the four pairs, then goes on at
// resetScreenAndMainMenu. A missing or short file raises its error after the pairs are set.
Screen startUp(Desk& desk);

// The eight numbers as pairs. A number that was not read (NaN) or is no colour number
// takes the value of the built-in set, so that every screen stays readable.
Palette paletteFrom(const std::array<float, 8>& numbers);

}  // namespace calc
