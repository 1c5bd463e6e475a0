#pragma once
// One key as the keyboard delivers it: a character code, or character 0 and a PC scan code.
#include <cstdint>
#include <string>

namespace calc {

struct Key {
    std::uint8_t code = 0;  // the character; 0 for a key without one
    std::uint8_t scan = 0;  // the scan code when code is 0

    static constexpr Key character(std::uint8_t c) { return Key{c, 0}; }
    static constexpr Key extended(std::uint8_t s) { return Key{0, s}; }
    bool isExtended() const { return code == 0; }
    // The one or two characters pollKey returns for this key.
    std::string text() const { return isExtended() ? std::string{'\0', static_cast<char>(scan)} : std::string(1, static_cast<char>(code)); }
    friend bool operator==(const Key&, const Key&) = default;
};

namespace keys {
inline constexpr std::uint8_t Backspace = 8;
inline constexpr std::uint8_t Tab = 9;
inline constexpr std::uint8_t Enter = 13;
inline constexpr std::uint8_t Esc = 27;
// Scan codes of keys without a character.
inline constexpr std::uint8_t F1 = 59;   // F1-F10 are 59-68
inline constexpr std::uint8_t F11 = 133;
inline constexpr std::uint8_t F12 = 134;
inline constexpr std::uint8_t Home = 71;
inline constexpr std::uint8_t Up = 72;
inline constexpr std::uint8_t PgUp = 73;
inline constexpr std::uint8_t Left = 75;
inline constexpr std::uint8_t Right = 77;
inline constexpr std::uint8_t End = 79;
inline constexpr std::uint8_t Down = 80;
inline constexpr std::uint8_t PgDn = 81;
inline constexpr std::uint8_t Ins = 82;
inline constexpr std::uint8_t Del = 83;
}  // namespace keys

}  // namespace calc
