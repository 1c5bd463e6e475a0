#pragma once
// Terminal keys as the console's key codes, and the keys held back while they cannot be used.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/key.hpp"

namespace calc {

// The console key for what the terminal reader delivered: a character (functionKey false) or
// one of the reader's KEY_* codes (functionKey true). Nothing for keys the console has no code for.
std::optional<Key> keyFromTerminal(std::uint32_t ch, bool functionKey);

// Keys typed while nothing can be seen (a window too small), kept in order until they can be
// taken. Bounded: once full, later keys are refused and the earlier ones stay.
class HeldKeys {
public:
    static constexpr std::size_t Capacity = 256;

    // False when the key was refused for want of room.
    bool push(Key key);
    std::optional<Key> pop();
    void clear() { first_ = count_ = 0; }
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

private:
    std::array<Key, Capacity> keys_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

}  // namespace calc
