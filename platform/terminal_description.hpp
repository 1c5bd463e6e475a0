#pragma once
// What the program takes from the terminal's description (terminfo), read once at the start into
// fixed storage: the strings the screen writer sends, the colours, the key strings. Nothing here
// takes memory once read, and the description itself is not kept.
#include <array>
#include <cstddef>
#include <string_view>

namespace calc {

// The strings the writer sends, by name; "" when the terminal has none.
enum class Cap {
    Cup, Clear, Ed, Sgr0, Op, Setaf, Setab, Bold, Blink, Rev, Smacs, Rmacs, Enacs, Civis, Cnorm,
    Smcup, Rmcup, Smkx, Rmkx, Rmam, Smam, Smir, Rmir, Ich1, Ich, Ech, Bel, Count
};

// A key the description names, and the string the terminal sends for it.
struct KeyString {
    std::array<char, 16> text{};
    std::size_t length = 0;
    int key = 0;  // see TerminalKey in key_map.hpp
    std::string_view view() const { return {text.data(), length}; }
};

struct TerminalDescription {
    static constexpr std::size_t StringRoom = 96;
    static constexpr std::size_t MostKeys = 96;

    std::array<std::array<char, StringRoom>, static_cast<std::size_t>(Cap::Count)> strings{};
    // The line-drawing letters the terminal's alternate set has, and its character for each.
    std::array<char, 128> lineDrawing{};
    // setaf and setab for the sixteen colours, worked out once.
    std::array<std::array<char, 24>, 16> foreground{};
    std::array<std::array<char, 24>, 16> background{};
    // Inserts one blank: ich1, or ich for one.
    std::array<char, 24> insertOne{};
    std::array<KeyString, MostKeys> keys{};
    std::size_t keyCount = 0;
    int colours = 0;
    int pairs = 0;
    int lines = 0;
    int columns = 0;
    bool backColourErase = false;
    bool xonXoff = false;
    int paddingBaud = 0;  // padding only at or above this speed (0: always, as described)
    char padCharacter = '\0';
    int baud = 0;  // the line's output speed

    std::string_view operator[](Cap cap) const { return strings[static_cast<std::size_t>(cap)].data(); }
    bool has(Cap cap) const { return !(*this)[cap].empty(); }
};

// Reads the description of the terminal on fd (TERM) into described. A read interrupted by a
// signal is tried again. The description library's own copy is dropped again. Call it before the
// terminal is changed: where memory runs out inside the description library, which then
// crashes, endShortOfMemory is called from the crash's signal handler (on the alternate stack)
// and must end the process without returning, using only what a signal handler may.
enum class DescriptionRead { Read, Missing, MemoryShort };
DescriptionRead readTerminalDescription(int fd, TerminalDescription& described, void (*endShortOfMemory)());

// cup for row and column (0-based), and ech for count cells, through the description library's
// tiparm; the text lives in that library's buffer until the next call.
std::string_view cursorAddress(const TerminalDescription& described, int row, int column);
std::string_view eraseCharacters(const TerminalDescription& described, int count);

// Appends text to out (of room bytes, length used) as the terminal takes it: the padding marks
// of the description ($<5>) become the pad characters the line needs, or nothing when it needs
// none (a terminal with flow control, or a fast line). False when the room ran out.
bool appendPadded(const TerminalDescription& described, std::string_view text, char* out, std::size_t room,
                  std::size_t& length);

}  // namespace calc
