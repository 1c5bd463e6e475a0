#include "platform/key_map.hpp"

#include <cstring>

#include "console/cp437.hpp"

namespace calc {

namespace {

// Scan codes of the function keys with Shift, Ctrl and Alt; the terminal numbers them on
// from F13 in blocks of twelve (Shift, Ctrl, Ctrl+Shift, Alt).
constexpr std::uint8_t ShiftF1 = 84, CtrlF1 = 94, AltF1 = 104;
constexpr std::uint8_t ShiftF11 = 135, CtrlF11 = 137, AltF11 = 139;

std::optional<Key> functionKeyFromNumber(int n) {
    const int block = (n - 1) / 12;  // 0 plain, 1 Shift, 2 Ctrl, 3 Ctrl+Shift, 4 Alt
    const int k = (n - 1) % 12 + 1;  // 1-12
    std::uint8_t first = 0;
    std::uint8_t eleventh = 0;
    switch (block) {
    case 0: first = keys::F1; eleventh = keys::F11; break;
    case 1: first = ShiftF1; eleventh = ShiftF11; break;
    case 2: first = CtrlF1; eleventh = CtrlF11; break;
    case 4: first = AltF1; eleventh = AltF11; break;
    default: return std::nullopt;
    }
    return Key::extended(static_cast<std::uint8_t>(k <= 10 ? first + k - 1 : eleventh + k - 11));
}

std::optional<Key> specialKey(std::uint32_t code) {
    const int c = static_cast<int>(code);
    if (c >= 1 && c <= 60) return functionKeyFromNumber(c);
    switch (c) {
    case KeypadEnter: return Key::character(keys::Enter);
    case BackspaceKey: return Key::character(keys::Backspace);
    case BackTab: return Key::extended(15);  // Shift+Tab
    case HomeKey: return Key::extended(keys::Home);
    case UpKey: return Key::extended(keys::Up);
    case PageUpKey: return Key::extended(keys::PgUp);
    case LeftKey: return Key::extended(keys::Left);
    case KeypadCentre: return Key::extended(76);
    case RightKey: return Key::extended(keys::Right);
    case EndKey: return Key::extended(keys::End);
    case DownKey: return Key::extended(keys::Down);
    case PageDownKey: return Key::extended(keys::PgDn);
    case InsertKey: return Key::extended(keys::Ins);
    case DeleteKey: return Key::extended(keys::Del);
    default: return std::nullopt;
    }
}

// A typed character beyond ASCII: its code page 437 code when it has one.
std::optional<Key> wideCharacter(std::uint32_t ch) {
    for (int code = 128; code <= 255; ++code) {
        if (cp437ToUnicode(static_cast<std::uint8_t>(code)) == ch) return Key::character(static_cast<std::uint8_t>(code));
    }
    return std::nullopt;
}

}  // namespace

std::optional<Key> keyFromTerminal(std::uint32_t ch, bool functionKey) {
    if (functionKey) return specialKey(ch);
    if (ch == '\n' || ch == '\r') return Key::character(keys::Enter);
    if (ch == 127) return Key::character(keys::Backspace);
    if (ch == 0) return Key::extended(3);  // Ctrl+@ has no character of its own
    if (ch < 127) return Key::character(static_cast<std::uint8_t>(ch));
    return wideCharacter(ch);
}

void KeyDecoder::learn(std::string_view text, int key) {
    if (text.empty() || text.size() > LongestString || stringCount_ == MostStrings) return;
    for (std::size_t i = 0; i < stringCount_; ++i) {
        if (std::string_view(strings_[i].text.data(), strings_[i].length) == text) return;
    }
    Known& known = strings_[stringCount_++];
    std::memcpy(known.text.data(), text.data(), text.size());
    known.length = text.size();
    known.key = key;
}

// Terminals that ignore the keypad mode send the cursor keys as CSI instead of SS3 sequences
// (and some the other way round); both give the key, not Esc and two characters.
void KeyDecoder::learnBothCursorKeyModes() {
    constexpr std::pair<char, int> Finals[] = {{'A', UpKey},   {'B', DownKey}, {'C', RightKey},
                                               {'D', LeftKey}, {'H', HomeKey}, {'F', EndKey}};
    for (const char* introducer : {"\033[", "\033O"}) {
        for (auto [final, key] : Finals) {
            const char text[4] = {introducer[0], introducer[1], final, '\0'};
            learn(std::string_view(text, 3), key);
        }
    }
}

void KeyDecoder::drop(std::size_t count) {
    std::memmove(bytes_.data(), bytes_.data() + count, length_ - count);
    length_ -= count;
}

std::optional<Key> KeyDecoder::next(bool final) {
    while (length_ > 0) {
        const std::string_view held(bytes_.data(), length_);
        // The longest key string the bytes begin with, and whether they could still become a longer one.
        std::size_t matched = 0;
        int key = 0;
        bool longerPossible = false;
        for (std::size_t i = 0; i < stringCount_; ++i) {
            const std::string_view text(strings_[i].text.data(), strings_[i].length);
            if (held.starts_with(text) && text.size() > matched) {
                matched = text.size();
                key = strings_[i].key;
            } else if (text.size() > held.size() && text.starts_with(held)) {
                longerPossible = true;
            }
        }
        if (longerPossible && !final) return std::nullopt;
        if (matched > 0) {
            drop(matched);
            if (auto k = keyFromTerminal(static_cast<std::uint32_t>(key), true)) return k;
            continue;
        }
        const auto first = static_cast<unsigned char>(held[0]);
        std::uint32_t ch = first;
        std::size_t size = 1;
        if (utf8_ && first >= 0xC2 && first <= 0xF4) {
            size = first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
            if (length_ < size && !final) return std::nullopt;
            ch = first & (0x7F >> size);
            for (std::size_t i = 1; i < size; ++i) {
                const auto next = i < length_ ? static_cast<unsigned char>(held[i]) : 0;
                if ((next & 0xC0) != 0x80) {
                    size = i;  // not a whole character: its bytes are dropped
                    ch = 0xFFFD;
                    break;
                }
                ch = (ch << 6) | (next & 0x3F);
            }
        }
        drop(size);
        if (auto k = keyFromTerminal(ch, false)) return k;
    }
    return std::nullopt;
}

bool HeldKeys::push(Key key) {
    if (count_ == Capacity) return false;
    keys_[(first_ + count_) % Capacity] = key;
    ++count_;
    return true;
}

std::optional<Key> HeldKeys::pop() {
    if (count_ == 0) return std::nullopt;
    const Key key = keys_[first_];
    first_ = (first_ + 1) % Capacity;
    --count_;
    return key;
}

}  // namespace calc
