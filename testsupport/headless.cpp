/*
 * Runs the test keyboard over a vector of key slots and a cursor into it, and reads the screen
 * back as UTF-8 text. readKey steps over {Wait} slots only when the program waits, and asks a
 * source for more only when every slot is used. It throws ScriptEnded when a wait still finds
 * nothing.
 */
#include "testsupport/headless.hpp"

#include <utility>

#include "console/cp437.hpp"

namespace calc {

HeadlessDevice::HeadlessDevice(std::string_view script) { type(script); }

void HeadlessDevice::type(std::string_view script) { type(parseKeyScript(script)); }

void HeadlessDevice::type(std::span<const KeySlot> keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }

void HeadlessDevice::show(const ScreenBuffer& screen) {
    ++shows_;
    // The buffer's address is kept, so shown() sees later writes to the same buffer; the source
    // hears of the show before the check can throw.
    shown_ = &screen;
    stepped();
    if (check_) check_(screen);
}

bool HeadlessDevice::atKey(bool wait) {
    // With nothing typed ahead, a waiting program lets the keys after the next wait be typed.
    while (wait && next_ < keys_.size() && keys_[next_].wait) ++next_;
    // Emptying keeps the capacity, so keys typed later start at index 0 without allocating.
    if (next_ == keys_.size()) {
        keys_.clear();
        next_ = 0;
    }
    return next_ < keys_.size() && !keys_[next_].wait;
}

std::optional<Key> HeadlessDevice::readKey(bool wait) {
    if (!atKey(wait) && source_ != nullptr && next_ == keys_.size()) source_->refill(*this, wait);
    if (!atKey(wait)) {
        if (wait) throw ScriptEnded();
        stepped();
        return std::nullopt;
    }
    const Key key = keys_[next_].key;
    if (source_ != nullptr) source_->giving(given_);
    ++next_;
    // last_ is a ring of 50: the key given as number given_ lands at given_ mod 50, so the 51st
    // key (given_ 50) overwrites slot 0.
    last_[static_cast<std::size_t>(given_ % static_cast<long>(last_.size()))] = key;
    ++given_;
    return key;
}

void HeadlessDevice::discardTypeAhead() {
    stepped();
    // Stops at the first {Wait}, so discarding "12{Wait}34" drops two keys and leaves the 3 and
    // the 4.
    while (next_ < keys_.size() && !keys_[next_].wait) {
        ++next_;
        ++discarded_;
    }
}

void HeadlessDevice::bell() {
    ++bells_;
    stepped();
}

std::size_t HeadlessDevice::keysLeft() const {
    std::size_t n = 0;
    for (std::size_t i = next_; i < keys_.size(); ++i) n += keys_[i].wait ? 0 : 1;
    return n;
}

std::string HeadlessDevice::lastKeys() const {
    std::string out;
    const auto size = static_cast<long>(last_.size());
    // Looks at most 50 keys back: with given_ 53 it reads 3 to 52, which are slots 3 to 49 and
    // then 0 to 2, oldest first.
    for (long i = given_ > size ? given_ - size : 0; i < given_; ++i)
        out += keyScript(last_[static_cast<std::size_t>(i % size)]);
    return out;
}

std::string HeadlessConsole::text(int r, int c, int n) const {
    std::string out;
    // Columns count from 1, and cells past column 80 are clipped.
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

