#include "console/headless.hpp"

#include <array>
#include <utility>

#include "console/cp437.hpp"

namespace calc {

namespace {

struct NamedKey {
    std::string_view name;
    Key key;
};

constexpr std::array<NamedKey, 27> NamedKeys{{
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
    {"{", Key::character('{')},
}};

}  // namespace

std::vector<std::vector<Key>> parseKeyScript(std::string_view script) {
    std::vector<std::vector<Key>> batches(1);
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c != '{') {
            batches.back().push_back(Key::character(static_cast<std::uint8_t>(c)));
            continue;
        }
        const auto close = script.find('}', i + 2);
        if (close == std::string_view::npos) throw std::invalid_argument("unclosed key name in script");
        const auto name = script.substr(i + 1, close - i - 1);
        i = close;
        if (name == "Wait") {
            batches.emplace_back();
            continue;
        }
        bool found = false;
        for (const auto& named : NamedKeys) {
            if (named.name == name) {
                batches.back().push_back(named.key);
                found = true;
                break;
            }
        }
        if (!found) throw std::invalid_argument("unknown key name in script: " + std::string(name));
    }
    return batches;
}

HeadlessDevice::HeadlessDevice(std::string_view script) { type(script); }

void HeadlessDevice::type(std::string_view script) {
    for (auto& batch : parseKeyScript(script)) batches_.emplace_back(batch.begin(), batch.end());
}

std::optional<Key> HeadlessDevice::readKey(bool wait) {
    // With nothing typed ahead, a waiting program lets the next batch be typed.
    while (wait && !batches_.empty() && batches_.front().empty()) batches_.pop_front();
    if (batches_.empty() || batches_.front().empty()) {
        if (wait) throw ScriptEnded();
        return std::nullopt;
    }
    const Key key = batches_.front().front();
    batches_.front().pop_front();
    return key;
}

void HeadlessDevice::discardTypeAhead() {
    if (!batches_.empty()) batches_.front().clear();
}

std::size_t HeadlessDevice::keysLeft() const {
    std::size_t n = 0;
    for (const auto& b : batches_) n += b.size();
    return n;
}

std::string HeadlessConsole::text(int r, int c, int n) const {
    std::string out;
    for (int i = 0; i < n && c + i <= Columns; ++i)
        out += toUtf8(cp437ToUnicode(console.screen().at(r, c + i).ch));
    return out;
}

std::string HeadlessConsole::row(int r) const { return text(r, 1, Columns); }

std::string HeadlessConsole::dump() const {
    std::string out;
    for (int r = 1; r <= Rows; ++r) {
        out += row(r);
        if (r < Rows) out += '\n';
    }
    return out;
}

}  // namespace calc
