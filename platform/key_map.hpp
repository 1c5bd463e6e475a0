#pragma once
// Terminal keys as the console's key codes.
#include <cstdint>
#include <optional>

#include "console/key.hpp"

namespace calc {

// The console key for what the terminal reader delivered: a character (functionKey false) or
// one of the reader's KEY_* codes (functionKey true). Nothing for keys the console has no code for.
std::optional<Key> keyFromTerminal(std::uint32_t ch, bool functionKey);

}  // namespace calc
