#pragma once
// Terminal keys as the console's key codes: the bytes the terminal sends decoded by the key
// strings of its description, and the keys held back while they cannot be used.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/key.hpp"

namespace calc {

// The keys the terminal's description names: 1-60 the function keys F1-F60, then these.
enum TerminalKey : int {
    KeypadEnter = 100, BackspaceKey, BackTab, HomeKey, UpKey, PageUpKey, LeftKey, KeypadCentre, RightKey, EndKey,
    DownKey, PageDownKey, InsertKey, DeleteKey
};

// The console key for what the terminal sent: a character (functionKey false) or one of the
// TerminalKey numbers (functionKey true). Nothing for keys the console has no code for.
std::optional<Key> keyFromTerminal(std::uint32_t ch, bool functionKey);

// Turns the bytes the terminal sends into keys, by the key strings of its description and the
// cursor keys of both cursor-key modes. Holds at most Room bytes; nothing here takes memory.
class KeyDecoder {
public:
    static constexpr std::size_t Room = 256;
    static constexpr std::size_t MostStrings = 128;
    static constexpr std::size_t LongestString = 16;

    // A key string and the TerminalKey it stands for; a string already known keeps its first key.
    void learn(std::string_view text, int key);
    // The cursor keys in the mode the description does not name (CSI or SS3 with A-D, H, F).
    void learnBothCursorKeyModes();
    // Whether the characters are read as UTF-8.
    void readUtf8(bool utf8) { utf8_ = utf8; }

    // Where the next bytes read go, and how many were put there.
    char* room() { return bytes_.data() + length_; }
    std::size_t roomLeft() const { return Room - length_; }
    void received(std::size_t count) { length_ += count; }

    // The next whole key, if any. Bytes that begin a key string but do not end it yet wait for
    // more unless final (the short wait for the rest of a string is over): then they are keys
    // of their own (a lone Escape).
    std::optional<Key> next(bool final);
    // Whether bytes wait for the rest of a key string.
    bool waiting() const { return length_ > 0; }
    void clear() { length_ = 0; }

private:
    struct Known {
        std::array<char, LongestString> text{};
        std::size_t length = 0;
        int key = 0;
    };
    void drop(std::size_t count);

    std::array<Known, MostStrings> strings_{};
    std::size_t stringCount_ = 0;
    std::array<char, Room> bytes_{};
    std::size_t length_ = 0;
    bool utf8_ = false;
};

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
