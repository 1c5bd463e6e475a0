#pragma once
// A keyboard with a random user behind it, for the soak: a seeded stream of keys weighted
// towards what the menus and the tape take, with checks on the program between two keys.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/device.hpp"

namespace calc::soak {

// splitmix64: the same seed gives the same keys with every compiler and library.
class SoakRandom {
public:
    explicit SoakRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // A number from 0 to n - 1 (n > 0).
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
    // True in perThousand of a thousand calls.
    bool chance(std::uint32_t perThousand) { return below(1000) < perThousand; }

private:
    std::uint64_t state_;
};

// Thrown when the device has given all its keys: the expected end of the soak.
struct KeysSpent {};

// Thrown when a check fails while the program runs; deliberately no std::exception, so that
// nothing in the program can take it for one of its own errors.
struct SoakFault {
    std::string what;
};

// The key in key script notation ("7", "{Enter}", "{F3}"); other bytes as "<0xNN>".
std::string keyNotation(const Key& key);

class RandomKeyDevice : public ConsoleDevice {
public:
    // Gives keyLimit keys, then throws KeysSpent. More than stepBudget console steps (shows,
    // empty polls, discards, bells, screens entered) between two keys is a program that
    // goes on without asking for a key: SoakFault.
    RandomKeyDevice(std::uint64_t seed, long keyLimit, int stepBudget);

    void show(const ScreenBuffer& screen) override;
    std::optional<Key> readKey(bool wait) override;
    void discardTypeAhead() override;
    void bell() override { step(); }

    // The dispatch loop entered a screen.
    void screenEntered() { step(); }
    // Called just before each key is given, with the number of keys given so far.
    void onKey(std::function<void(long)> watcher) { watcher_ = std::move(watcher); }

    long keysGiven() const { return given_; }
    long keysDiscarded() const { return discarded_; }
    // The last keys given (at most 50), oldest first, in key script notation.
    std::string lastKeys() const;
    // The screen as last shown (null before the first show).
    const ScreenBuffer* shown() const { return shown_; }
    SoakRandom& random() { return random_; }

private:
    void step();
    Key give(Key key);
    Key randomKey();
    void typeAhead(Key key);

    SoakRandom random_;
    long limit_;
    int budget_;
    int steps_ = 0;
    long given_ = 0;
    long discarded_ = 0;
    int emptyPolls_ = 0;
    // Keys typed before the program asks, in a ring of fixed size: the device's own memory
    // stays out of the heap the soak watches.
    std::array<Key, 512> typedAhead_{};
    std::size_t aheadFirst_ = 0;
    std::size_t aheadCount_ = 0;
    std::array<Key, 50> last_{};
    const ScreenBuffer* shown_ = nullptr;
    std::function<void(long)> watcher_;
};

}  // namespace calc::soak
