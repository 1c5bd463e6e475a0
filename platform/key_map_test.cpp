/*
 * Tests key decoding in three parts. keyFromTerminal handles single characters and TerminalKey
 * numbers; KeyDecoder turns byte streams into keys through learned key strings, partial strings
 * and UTF-8; HeldKeys is a bounded first-in, first-out store. A decoder is filled through room()
 * and received(), then drained with next(false) and, once the wait is over, next(true), as the
 * decode helper does.
 */
#include "platform/key_map.hpp"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <gtest/gtest.h>

namespace calc {
namespace {

// One table row: the value, whether it is a TerminalKey number, and the console key expected, or
// nothing where the console has no code.
struct KeyCase {
    const char* name;
    std::uint32_t ch;
    bool functionKey;
    std::optional<Key> expected;
};

// Function-key numbers come in blocks of twelve. 52 is block 4 (Alt), key 4, giving AltF1 104 plus
// 3 = 107. 37 falls in block 3 (Ctrl+Shift), which has no codes, and 61 is past the sixty function
// keys. Characters beyond ASCII are searched only among codes 128-255, so the smiley gives nothing
// rather than code 1.
const KeyCase KeyCases[] = {
    {"letter", 'a', false, Key::character('a')},
    {"digit", '5', false, Key::character('5')},
    {"blank", ' ', false, Key::character(' ')},
    {"tilde", '~', false, Key::character('~')},
    {"carriage return", '\r', false, Key::character(keys::Enter)},
    {"line feed", '\n', false, Key::character(keys::Enter)},
    {"keypad enter", KeypadEnter, true, Key::character(keys::Enter)},
    {"delete character", 127, false, Key::character(keys::Backspace)},
    {"ctrl-h", 8, false, Key::character(keys::Backspace)},
    {"backspace key", BackspaceKey, true, Key::character(keys::Backspace)},
    {"escape", 27, false, Key::character(keys::Esc)},
    {"tab", '\t', false, Key::character(keys::Tab)},
    {"ctrl-a", 1, false, Key::character(1)},
    {"ctrl-c", 3, false, Key::character(3)},
    {"ctrl-@", 0, false, Key::extended(3)},
    {"F1", 1, true, Key::extended(59)},
    {"F10", 10, true, Key::extended(68)},
    {"F11", 11, true, Key::extended(133)},
    {"F12", 12, true, Key::extended(134)},
    {"shift-F1", 13, true, Key::extended(84)},
    {"shift-F12", 24, true, Key::extended(136)},
    {"ctrl-F10", 34, true, Key::extended(103)},
    {"ctrl-shift-F1", 37, true, std::nullopt},
    {"alt-F4", 52, true, Key::extended(107)},
    {"home", HomeKey, true, Key::extended(71)},
    {"up", UpKey, true, Key::extended(72)},
    {"page up", PageUpKey, true, Key::extended(73)},
    {"left", LeftKey, true, Key::extended(75)},
    {"right", RightKey, true, Key::extended(77)},
    {"end", EndKey, true, Key::extended(79)},
    {"down", DownKey, true, Key::extended(80)},
    {"page down", PageDownKey, true, Key::extended(81)},
    {"insert", InsertKey, true, Key::extended(82)},
    {"delete", DeleteKey, true, Key::extended(83)},
    {"shift-tab", BackTab, true, Key::extended(15)},
    {"keypad centre", KeypadCentre, true, Key::extended(76)},
    {"F61 is no key", 61, true, std::nullopt},
    {"an unknown number", 99, true, std::nullopt},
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
    // Every printable ASCII value passes through as its own character code.
    for (std::uint32_t ch = 32; ch <= 126; ++ch) EXPECT_EQ(keyFromTerminal(ch, false), Key::character(static_cast<std::uint8_t>(ch)));
}

// A decoder that knows what an xterm's description says in keypad mode (the cursor keys as SS3)
// and a few keys besides, and the other cursor-key mode.
KeyDecoder xtermKeys(bool utf8 = true) {
    KeyDecoder d;
    d.learn("\033OA", UpKey);
    d.learn("\033OB", DownKey);
    d.learn("\033OP", 1);
    d.learn("\033[15~", 5);
    d.learn("\033[3~", DeleteKey);
    d.learn("\033OM", KeypadEnter);
    d.learn("\177", BackspaceKey);
    // Called after the description's strings, so any string the description already gave keeps its
    // own key.
    d.learnBothCursorKeyModes();
    d.readUtf8(utf8);
    return d;
}

// The keys the decoder gives for the bytes, all at once, then once the wait for more is over.
std::vector<std::optional<Key>> decode(KeyDecoder& d, std::string_view bytes, bool thenFinal = true) {
    // The bytes must fit in roomLeft(); received() then makes them visible to next().
    std::memcpy(d.room(), bytes.data(), bytes.size());
    d.received(bytes.size());
    std::vector<std::optional<Key>> keys;
    while (auto key = d.next(false)) keys.push_back(key);
    if (thenFinal) {
        while (auto key = d.next(true)) keys.push_back(key);
    }
    return keys;
}

struct DecodeCase {
    const char* name;
    std::string_view bytes;
    std::vector<std::optional<Key>> expected;
};

TEST(KeyDecoder, DecodesTheDescriptionsKeysInBothCursorKeyModes) {
    const Key up = Key::extended(keys::Up);
    // "\033[9z" is no learned string and begins none, so the Escape stands alone and the rest
    // follow one byte each. The euro's three bytes decode to U+20AC, which no code in 128-255 maps
    // to, so it gives no key and 'A' follows. A lone 0xC2 finds no continuation byte on the final
    // pass, becomes one byte of U+FFFD and is dropped.
    const DecodeCase cases[] = {
        {"up in keypad mode", "\033OA", {up}},
        {"up in the other mode", "\033[A", {up}},
        {"left in both modes", "\033[D\033OD", {Key::extended(keys::Left), Key::extended(keys::Left)}},
        {"home and end in both modes", "\033[H\033OF", {Key::extended(keys::Home), Key::extended(keys::End)}},
        {"keys typed ahead", "1\033OA2", {Key::character('1'), up, Key::character('2')}},
        {"F1 and F5", "\033OP\033[15~", {Key::extended(keys::F1), Key::extended(63)}},
        {"delete", "\033[3~", {Key::extended(keys::Del)}},
        {"keypad enter", "\033OM", {Key::character(keys::Enter)}},
        {"backspace", "\177", {Key::character(keys::Backspace)}},
        {"carriage return", "\r", {Key::character(keys::Enter)}},
        {"a lone escape once the wait is over", "\033", {Key::character(keys::Esc)}},
        {"escape then a letter that starts no key string", "\033x", {Key::character(keys::Esc), Key::character('x')}},
        {"a string no key has: its bytes as keys", "\033[9z",
         {Key::character(keys::Esc), Key::character('['), Key::character('9'), Key::character('z')}},
        {"pound sign in UTF-8", "\xc2\xa3", {Key::character(156)}},
        {"a character the code page lacks is dropped", "\xe2\x82\xac" "A", {Key::character('A')}},
        {"a cut character is dropped", "\xc2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder d = xtermKeys();
        EXPECT_EQ(decode(d, c.bytes), c.expected);
        // After the final pass no bytes wait, whatever the input was.
        EXPECT_FALSE(d.waiting());
    }
}

TEST(KeyDecoder, TheStartOfAKeyStringWaitsForTheRest) {
    KeyDecoder d = xtermKeys();
    // A lone Escape begins several learned strings, so without final it waits. "[1" still begins
    // "\033[15~", so the bytes keep waiting until "5~" completes F5, extended 63.
    EXPECT_TRUE(decode(d, "\033", false).empty());
    EXPECT_TRUE(decode(d, "[1", false).empty());
    EXPECT_TRUE(d.waiting());
    EXPECT_EQ(decode(d, "5~", false), std::vector<std::optional<Key>>{Key::extended(63)});
    EXPECT_FALSE(d.waiting());
    // 0xC3 opens a two-byte character, so one byte held without final waits. With 0xA9 it forms
    // (0xC3 & 0x1F) << 6 | 0x29 = 0xE9, which is code 130.
    EXPECT_TRUE(decode(d, "\xc3", false).empty());  // the first byte of a character
    EXPECT_EQ(decode(d, "\xa9", false), std::vector<std::optional<Key>>{Key::character(130)});
}

TEST(KeyDecoder, WithoutUtf8EachByteIsACharacter) {
    KeyDecoder d = xtermKeys(false);
    // Without UTF-8, the byte 0xE9 is taken as that code point itself and found at code 130, and
    // 'a' follows.
    EXPECT_EQ(decode(d, "\xe9" "a"), (std::vector<std::optional<Key>>{Key::character(130), Key::character('a')}));
}

TEST(KeyDecoder, AStringAlreadyKnownKeepsItsFirstKey) {
    KeyDecoder d;
    // Learned first as F1, so learnBothCursorKeyModes skips its own copy of this string while
    // still adding the SS3 Up.
    d.learn("\033[A", 1);
    d.learnBothCursorKeyModes();
    EXPECT_EQ(decode(d, "\033[A"), std::vector<std::optional<Key>>{Key::extended(keys::F1)});
    EXPECT_EQ(decode(d, "\033OA"), std::vector<std::optional<Key>>{Key::extended(keys::Up)});
}

// Even numbers give characters and odd ones extended keys, so neighbouring keys always differ and
// any reordering shows.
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
    // The first Capacity keys come back in order, and the refused 'x' never appears.
    for (std::size_t i = 0; i < HeldKeys::Capacity; ++i) ASSERT_EQ(held.pop(), numbered(i)) << i;
    EXPECT_TRUE(held.empty());
}

TEST(HeldKeys, StaysInOrderAcrossTheEndOfItsStore) {
    HeldKeys held;
    std::size_t typed = 0;
    std::size_t taken = 0;
    // Fill and drain unevenly so that the stored keys wrap round the end many times.
    for (int round = 0; round < 40; ++round) {
        // Each round adds up to 37 keys and takes 29, a net gain of eight. From the 29th round the
        // pushes stop at Capacity, while the store's start keeps moving round its end.
        for (int i = 0; i < 37 && held.size() < HeldKeys::Capacity; ++i) ASSERT_TRUE(held.push(numbered(typed++)));
        for (int i = 0; i < 29; ++i) ASSERT_EQ(held.pop(), numbered(taken++));
    }
    while (auto key = held.pop()) ASSERT_EQ(*key, numbered(taken++));
    // Every key pushed came back, none lost or repeated across the wraps.
    EXPECT_EQ(taken, typed);
}

TEST(HeldKeys, ClearThrowsEveryHeldKeyAway) {
    HeldKeys held;
    for (std::size_t i = 0; i < 10; ++i) held.push(numbered(i));
    // clear() resets the start and the count, and the store accepts keys again afterwards.
    held.clear();
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(held.pop(), std::nullopt);
    EXPECT_TRUE(held.push(Key::character('7')));
    EXPECT_EQ(held.pop(), Key::character('7'));
}

}  // namespace
}  // namespace calc
