#pragma once
// A console without a terminal, fed by a key script: the screens run unchanged and the
// test reads the 80x25 cells back.
//
// Script syntax: plain characters are typed as themselves; named keys stand in braces:
// {Enter} {Esc} {Backspace} {Tab} {F1}..{F12} {Up} {Down} {Left} {Right} {Home} {End}
// {PgUp} {PgDn} {Ins} {Del}, and {{} types a brace. {Wait} marks keys typed only after the
// program waits for a key with nothing typed ahead; everything before it counts as typed
// ahead (discardTypeAhead throws it away).
#include <array>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/device.hpp"

namespace calc {

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded : std::runtime_error {
    ScriptEnded() : std::runtime_error("key script ended") {}
};

class HeadlessDevice : public ConsoleDevice {
public:
    explicit HeadlessDevice(std::string_view script = {});
    void type(std::string_view script);

    void show(const ScreenBuffer&) override { ++shows_; }
    std::optional<Key> readKey(bool wait) override;
    void discardTypeAhead() override;
    void bell() override { ++bells_; }

    int bellCount() const { return bells_; }
    std::size_t keysLeft() const;

private:
    std::deque<std::deque<Key>> batches_;
    int bells_ = 0;
    int shows_ = 0;
};

// The keys a script names in braces, such as {Enter} or {F1}.
struct NamedKey {
    std::string_view name;
    Key key;
};
inline constexpr std::array<NamedKey, 26> NamedKeys{{
    {"Enter", Key::character(keys::Enter)},   {"Esc", Key::character(keys::Esc)},
    {"Backspace", Key::character(keys::Backspace)}, {"Tab", Key::character(keys::Tab)},
    {"F1", Key::extended(59)},  {"F2", Key::extended(60)},  {"F3", Key::extended(61)},
    {"F4", Key::extended(62)},  {"F5", Key::extended(63)},  {"F6", Key::extended(64)},
    {"F7", Key::extended(65)},  {"F8", Key::extended(66)},  {"F9", Key::extended(67)},
    {"F10", Key::extended(68)}, {"F11", Key::extended(keys::F11)}, {"F12", Key::extended(keys::F12)},
    {"Up", Key::extended(keys::Up)},     {"Down", Key::extended(keys::Down)},
    {"Left", Key::extended(keys::Left)}, {"Right", Key::extended(keys::Right)},
    {"Home", Key::extended(keys::Home)}, {"End", Key::extended(keys::End)},
    {"PgUp", Key::extended(keys::PgUp)}, {"PgDn", Key::extended(keys::PgDn)},
    {"Ins", Key::extended(keys::Ins)},   {"Del", Key::extended(keys::Del)},
}};

// Parses a key script into batches of keys (split at {Wait}).
std::vector<std::vector<Key>> parseKeyScript(std::string_view script);

// The console model on a headless device, with the read-back helpers tests use.
class HeadlessConsole {
public:
    explicit HeadlessConsole(std::string_view script = {}) : device(script), console(device) {}
    HeadlessConsole(std::string_view script, const ScreenBuffer& start) : device(script), console(device, start) {}

    // Row r (1-25) as text, code page 437 shown as Unicode.
    std::string row(int r) const;
    // The text of row r from column c, n cells long.
    std::string text(int r, int c, int n) const;
    // The whole screen: 25 lines joined with "\n".
    std::string dump() const;
    std::uint8_t attr(int r, int c) const { return console.screen().at(r, c).attr; }
    int cursorRow() const { return console.screen().row; }
    int cursorCol() const { return console.screen().col; }
    bool cursorVisible() const { return console.screen().cursorVisible; }
    int bells() const { return device.bellCount(); }

    HeadlessDevice device;
    Console console;
};

// Attribute byte for a foreground/background pair of colour numbers (fg 0-31, bg 0-15).
constexpr std::uint8_t attrOf(int fg, int bg) {
    return static_cast<std::uint8_t>((fg >= 16 ? 0x80 : 0) | (fg & 0x0F) | ((bg & 0x07) << 4));
}

}  // namespace calc
