#include "platform/key_map.hpp"

#include <curses.h>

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
    if (c > KEY_F0 && c <= KEY_F(60)) return functionKeyFromNumber(c - KEY_F0);
    switch (c) {
    case KEY_ENTER: return Key::character(keys::Enter);
    case KEY_BACKSPACE: return Key::character(keys::Backspace);
    case KEY_BTAB: return Key::extended(15);  // Shift+Tab
    case KEY_HOME:
    case KEY_A1: return Key::extended(keys::Home);
    case KEY_UP: return Key::extended(keys::Up);
    case KEY_PPAGE:
    case KEY_A3: return Key::extended(keys::PgUp);
    case KEY_LEFT: return Key::extended(keys::Left);
    case KEY_B2: return Key::extended(76);  // keypad centre
    case KEY_RIGHT: return Key::extended(keys::Right);
    case KEY_END:
    case KEY_LL:
    case KEY_C1: return Key::extended(keys::End);
    case KEY_DOWN: return Key::extended(keys::Down);
    case KEY_NPAGE:
    case KEY_C3: return Key::extended(keys::PgDn);
    case KEY_IC: return Key::extended(keys::Ins);
    case KEY_DC: return Key::extended(keys::Del);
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

}  // namespace calc

namespace calc {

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
