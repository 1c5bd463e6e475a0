/*
 * Converts between key scripts and key slots. The parser walks the text byte by byte and turns
 * each braced name into a named key, a hex character code, a scan code or a wait slot. The writer
 * gives a form the parser reads back as the same key.
 */
#include "testsupport/key_script.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <cstdio>
#include <stdexcept>

namespace calc {

namespace {

// The byte of "0xNN", or nothing when the text is not exactly that.
std::optional<std::uint8_t> hexByte(std::string_view text) {
    // Exactly two hex digits after a lower-case "0x" are required, so "0x1" and "0x123" are
    // refused.
    if (text.size() != 4 || text.substr(0, 2) != "0x") return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + 4, value, 16);
    if (ec != std::errc{} || end != text.data() + 4) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

Key namedKey(std::string_view name) {
    // "{{}" reaches this point as the name "{", because the search for the closing brace starts
    // one past the opening one's neighbour.
    if (name == "{") return Key::character('{');
    const auto named = std::find_if(NamedKeys.begin(), NamedKeys.end(),
                                    [name](const NamedKey& k) { return k.name == name; });
    if (named != NamedKeys.end()) return named->key;
    if (const auto code = hexByte(name)) return Key::character(*code);
    // "Scan 0x99" gives the extended key 0x99. A bare "Scan" fails the prefix and falls to the
    // throw.
    if (name.starts_with("Scan "))
        if (const auto scan = hexByte(name.substr(5))) return Key::extended(*scan);
    throw std::invalid_argument("unknown key name in script: " + std::string(name));
}

}  // namespace

std::vector<KeySlot> parseKeyScript(std::string_view script) {
    std::vector<KeySlot> keys;
    // A script can need at most one slot per byte, so this reserve is an upper bound.
    keys.reserve(script.size());
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c != '{') {
            // Bytes are taken as they are, so a multi-byte UTF-8 character becomes several keys.
            keys.push_back({Key::character(static_cast<std::uint8_t>(c))});
            continue;
        }
        // Searching from i + 2 makes every name at least one character long. So "{}" alone is
        // unclosed, and in "{{}" the second } closes the name "{".
        const auto close = script.find('}', i + 2);
        if (close == std::string_view::npos) throw std::invalid_argument("unclosed key name in script");
        const auto name = script.substr(i + 1, close - i - 1);
        i = close;
        if (name == "Wait")
            keys.push_back({Key{}, true});
        else
            keys.push_back({namedKey(name)});
    }
    return keys;
}

std::string keyScript(const Key& key) {
    for (const auto& named : NamedKeys)
        if (named.key == key) return "{" + std::string(named.name) + "}";
    // A plain { would open a name, so it is written as {{}.
    if (key == Key::character('{')) return "{{}";
    // Printable ASCII stands for itself, including }, which the parser treats as special only when
    // it closes a name.
    if (!key.isExtended() && key.code >= 32 && key.code <= 126) return std::string(1, static_cast<char>(key.code));
    char text[16];
    // %02X gives two upper-case digits, the exact width hexByte demands.
    if (key.isExtended())
        std::snprintf(text, sizeof text, "{Scan 0x%02X}", key.scan);
    else
        std::snprintf(text, sizeof text, "{0x%02X}", key.code);
    return text;
}

std::string keyScript(std::span<const KeySlot> keys) {
    std::string out;
    // A wait slot is always written as {Wait}, whatever key it holds.
    for (const auto& slot : keys) out += slot.wait ? "{Wait}" : keyScript(slot.key);
    return out;
}

}  // namespace calc
