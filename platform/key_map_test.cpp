#include "platform/key_map.hpp"

#include <curses.h>
#include <gtest/gtest.h>

namespace calc {
namespace {

struct KeyCase {
    const char* name;
    std::uint32_t ch;
    bool functionKey;
    std::optional<Key> expected;
};

const KeyCase KeyCases[] = {
    {"letter", 'a', false, Key::character('a')},
    {"digit", '5', false, Key::character('5')},
    {"blank", ' ', false, Key::character(' ')},
    {"tilde", '~', false, Key::character('~')},
    {"carriage return", '\r', false, Key::character(keys::Enter)},
    {"line feed", '\n', false, Key::character(keys::Enter)},
    {"keypad enter", KEY_ENTER, true, Key::character(keys::Enter)},
    {"delete character", 127, false, Key::character(keys::Backspace)},
    {"ctrl-h", 8, false, Key::character(keys::Backspace)},
    {"backspace key", KEY_BACKSPACE, true, Key::character(keys::Backspace)},
    {"escape", 27, false, Key::character(keys::Esc)},
    {"tab", '\t', false, Key::character(keys::Tab)},
    {"ctrl-a", 1, false, Key::character(1)},
    {"ctrl-c", 3, false, Key::character(3)},
    {"ctrl-@", 0, false, Key::extended(3)},
    {"F1", static_cast<std::uint32_t>(KEY_F(1)), true, Key::extended(59)},
    {"F10", static_cast<std::uint32_t>(KEY_F(10)), true, Key::extended(68)},
    {"F11", static_cast<std::uint32_t>(KEY_F(11)), true, Key::extended(133)},
    {"F12", static_cast<std::uint32_t>(KEY_F(12)), true, Key::extended(134)},
    {"shift-F1", static_cast<std::uint32_t>(KEY_F(13)), true, Key::extended(84)},
    {"shift-F12", static_cast<std::uint32_t>(KEY_F(24)), true, Key::extended(136)},
    {"ctrl-F10", static_cast<std::uint32_t>(KEY_F(34)), true, Key::extended(103)},
    {"ctrl-shift-F1", static_cast<std::uint32_t>(KEY_F(37)), true, std::nullopt},
    {"alt-F4", static_cast<std::uint32_t>(KEY_F(52)), true, Key::extended(107)},
    {"home", KEY_HOME, true, Key::extended(71)},
    {"up", KEY_UP, true, Key::extended(72)},
    {"page up", KEY_PPAGE, true, Key::extended(73)},
    {"left", KEY_LEFT, true, Key::extended(75)},
    {"right", KEY_RIGHT, true, Key::extended(77)},
    {"end", KEY_END, true, Key::extended(79)},
    {"down", KEY_DOWN, true, Key::extended(80)},
    {"page down", KEY_NPAGE, true, Key::extended(81)},
    {"insert", KEY_IC, true, Key::extended(82)},
    {"delete", KEY_DC, true, Key::extended(83)},
    {"keypad upper left", KEY_A1, true, Key::extended(71)},
    {"keypad lower right", KEY_C3, true, Key::extended(81)},
    {"shift-tab", KEY_BTAB, true, Key::extended(15)},
    {"window change", KEY_RESIZE, true, std::nullopt},
    {"mouse", KEY_MOUSE, true, std::nullopt},
    {"e acute", 0x00E9, false, Key::character(130)},
    {"pound sign", 0x00A3, false, Key::character(156)},
    {"no-break space", 0x00A0, false, Key::character(255)},
    {"euro sign", 0x20AC, false, std::nullopt},
    {"smiley is not typed as code 1", 0x263A, false, std::nullopt},
    {"C1 control", 0x85, false, std::nullopt},
};

TEST(KeyFromTerminal, MapsTerminalKeysToConsoleCodes) {
    for (const auto& c : KeyCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyFromTerminal(c.ch, c.functionKey), c.expected);
    }
}

TEST(KeyFromTerminal, PrintableAsciiIsItself) {
    for (std::uint32_t ch = 32; ch <= 126; ++ch) EXPECT_EQ(keyFromTerminal(ch, false), Key::character(static_cast<std::uint8_t>(ch)));
}

}  // namespace
}  // namespace calc
