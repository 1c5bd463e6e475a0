#pragma once
// The key script notation of the tests, both ways: a script into keys and keys into a script.
//
// Plain characters are typed as themselves; named keys stand in braces: {Enter} {Esc}
// {Backspace} {Tab} {F1}..{F12} {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn} {Ins}
// {Del}, and {{} types a brace. Any other key is {0xNN} (the character NN) or {Scan 0xNN}
// (no character, scan code NN). {Wait} marks keys typed only after the program waits for a
// key with nothing typed ahead; everything before it counts as typed ahead.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.hpp"

namespace calc {

// A key, or the point where the keys typed ahead end and the rest are typed only once the
// program waits for a key (what discardTypeAhead cannot reach).
struct KeySlot {
    Key key;
    bool wait = false;
    friend bool operator==(const KeySlot&, const KeySlot&) = default;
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

// The keys of a script, each {Wait} as a slot of its own. Throws std::invalid_argument for
// an unknown name or an unclosed brace.
std::vector<KeySlot> parseKeyScript(std::string_view script);

// The key in script notation ("7", "{Enter}", "{F3}", "{0x01}", "{Scan 0x99}").
std::string keyScript(const Key& key);
// The keys in script notation; parseKeyScript gives them back.
std::string keyScript(std::span<const KeySlot> keys);

}  // namespace calc
