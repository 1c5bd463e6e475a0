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

Key numbered(std::size_t i) { return i % 2 == 0 ? Key::character(static_cast<std::uint8_t>(i % 256)) : Key::extended(static_cast<std::uint8_t>(i % 256)); }

TEST(HeldKeys, GivesKeysBackInTheOrderTyped) {
    HeldKeys held;
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(held.pop(), std::nullopt);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(held.push(numbered(i)));
    EXPECT_EQ(held.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(held.pop(), numbered(i));
    EXPECT_EQ(held.pop(), std::nullopt);
}

TEST(HeldKeys, KeepsTheFirstKeysWhenFullAndRefusesLaterOnes) {
    HeldKeys held;
    ASSERT_GE(HeldKeys::Capacity, 256u);
    for (std::size_t i = 0; i < HeldKeys::Capacity; ++i) ASSERT_TRUE(held.push(numbered(i)));
    EXPECT_FALSE(held.push(Key::character('x')));
    EXPECT_EQ(held.size(), HeldKeys::Capacity);
    for (std::size_t i = 0; i < HeldKeys::Capacity; ++i) ASSERT_EQ(held.pop(), numbered(i)) << i;
    EXPECT_TRUE(held.empty());
}

TEST(HeldKeys, StaysInOrderAcrossTheEndOfItsStore) {
    HeldKeys held;
    std::size_t typed = 0;
    std::size_t taken = 0;
    // Fill and drain unevenly so that the stored keys wrap round the end many times.
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 37 && held.size() < HeldKeys::Capacity; ++i) ASSERT_TRUE(held.push(numbered(typed++)));
        for (int i = 0; i < 29; ++i) ASSERT_EQ(held.pop(), numbered(taken++));
    }
    while (auto key = held.pop()) ASSERT_EQ(*key, numbered(taken++));
    EXPECT_EQ(taken, typed);
}

TEST(HeldKeys, ClearThrowsEveryHeldKeyAway) {
    HeldKeys held;
    for (std::size_t i = 0; i < 10; ++i) held.push(numbered(i));
    held.clear();
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(held.pop(), std::nullopt);
    EXPECT_TRUE(held.push(Key::character('7')));
    EXPECT_EQ(held.pop(), Key::character('7'));
}

}  // namespace
}  // namespace calc
