/*
 * Turns a key script into batches split at {Wait} and serves keys from them: the front batch is
 * what counts as typed ahead, and only a waiting read moves past an emptied batch to the next. The
 * read-back helpers render cells through code page 437 into UTF-8.
 */
#include "console/headless.hpp"

#include <algorithm>
#include <utility>

#include "console/cp437.hpp"

namespace calc {

std::vector<std::vector<Key>> parseKeyScript(std::string_view script) {
    std::vector<std::vector<Key>> batches(1);
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c != '{') {
            batches.back().push_back(Key::character(static_cast<std::uint8_t>(c)));
            continue;
        }
        // The search starts past the first name character, so a name is never empty and "{{}"
        // yields the name "{".
        const auto close = script.find('}', i + 2);
        if (close == std::string_view::npos) throw std::invalid_argument("unclosed key name in script");
        const auto name = script.substr(i + 1, close - i - 1);
        i = close;
        if (name == "Wait") {
            // Later keys go into a new batch that becomes readable only once a waiting read finds
            // the current one empty.
            batches.emplace_back();
            continue;
        }
        if (name == "{") {
            batches.back().push_back(Key::character('{'));
            continue;
        }
        const auto named = std::find_if(NamedKeys.begin(), NamedKeys.end(),
                                        [name](const NamedKey& k) { return k.name == name; });
        if (named == NamedKeys.end()) throw std::invalid_argument("unknown key name in script: " + std::string(name));
        batches.back().push_back(named->key);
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
        // An exhausted script throws rather than blocking, so a test that waits too long fails
        // instead of hanging.
        if (wait) throw ScriptEnded();
        return std::nullopt;
    }
    const Key key = batches_.front().front();
    batches_.front().pop_front();
    return key;
}

void HeadlessDevice::discardTypeAhead() {
    // Only the front batch is cleared; keys after a {Wait} are kept.
    if (!batches_.empty()) batches_.front().clear();
}

std::size_t HeadlessDevice::keysLeft() const {
    std::size_t n = 0;
    for (const auto& b : batches_) n += b.size();
    return n;
}

std::string HeadlessConsole::text(int r, int c, int n) const {
    std::string out;
    // Stops at column 80, so a count that runs past the row end returns fewer cells.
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
