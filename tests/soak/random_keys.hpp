#pragma once
// A random user at the test keyboard, for the soak: a seeded stream of keys weighted towards
// what the menus and the tape take, with checks on the program between two keys.
#include <cstdint>
#include <functional>
#include <string>

#include "console/screen.hpp"
#include "testsupport/headless.hpp"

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

class RandomKeys : public KeySource {
public:
    // Gives keyLimit keys, then throws KeysSpent. More than stepBudget console steps (shows,
    // empty polls, discards, bells, screens entered) between two keys is a program that
    // goes on without asking for a key: SoakFault.
    RandomKeys(std::uint64_t seed, long keyLimit, int stepBudget);

    void refill(HeadlessDevice& keyboard, bool wait) override;
    void giving(long keysGiven) override;
    void stepped() override { step(); }

    // The dispatch loop entered a screen.
    void screenEntered() { step(); }
    // Called just before each key is given, with the number of keys given so far.
    void onKey(std::function<void(long)> watcher) { watcher_ = std::move(watcher); }

    SoakRandom& random() { return random_; }

private:
    void step();
    Key randomKey();

    SoakRandom random_;
    long limit_;
    int budget_;
    int steps_ = 0;
    int emptyPolls_ = 0;
    std::function<void(long)> watcher_;
};

// The cursor check of every shown screen: SoakFault when it is off the screen.
void checkCursor(const ScreenBuffer& screen);

}  // namespace calc::soak
