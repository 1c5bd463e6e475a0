#include "tests/soak/random_keys.hpp"

#include <array>


namespace calc::soak {

namespace {

// What the user types, and how often (per mille). The menus answer to a single digit and
// Enter, the tape and the checkbook to digits, "-", "/" and Enter, so those come most; the
// letters of exponents and based numbers make the huge values that overflow.
enum class Kind { Enter, MenuDigit, OtherDigit, Slash, Sign, Editing, NumberLetter, Printable, Named, AnyByte };
struct Weight {
    Kind kind;
    std::uint32_t perMille;
};
constexpr std::array<Weight, 10> Weights{{
    {Kind::Enter, 230},
    {Kind::MenuDigit, 300},
    {Kind::OtherDigit, 120},
    {Kind::Slash, 80},
    {Kind::Sign, 60},
    {Kind::Editing, 50},
    {Kind::NumberLetter, 20},
    {Kind::Printable, 50},
    {Kind::Named, 70},
    {Kind::AnyByte, 20},
}};
static_assert([] {
    std::uint32_t sum = 0;
    for (const auto& w : Weights) sum += w.perMille;
    return sum == 1000;
}());

// A burst typed before the program asks, one refill in this many: it is what
// discardTypeAhead throws away.
constexpr std::uint32_t TypeAheadPerMille = 20;
// A long run of one character, one refill in this many.
constexpr std::uint32_t LongLinePerMille = 1;
// A poll finds a key at the latest after this many empty ones.
constexpr int MostEmptyPolls = 8;

}  // namespace

std::uint64_t SoakRandom::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

RandomKeys::RandomKeys(std::uint64_t seed, long keyLimit, int stepBudget)
    : random_(seed), limit_(keyLimit), budget_(stepBudget) {}

void RandomKeys::step() {
    if (++steps_ > budget_)
        throw SoakFault{"the program went on for " + std::to_string(steps_) + " console steps without asking for a key"};
}

void checkCursor(const ScreenBuffer& screen) {
    if (screen.row < 1 || screen.row > Rows || screen.col < 1 || screen.col > Columns)
        throw SoakFault{"cursor off the screen at row " + std::to_string(screen.row) + ", column " +
                        std::to_string(screen.col)};
}

Key RandomKeys::randomKey() {
    std::uint32_t pick = random_.below(1000);
    Kind kind = Kind::Enter;
    for (const auto& w : Weights) {
        if (pick < w.perMille) {
            kind = w.kind;
            break;
        }
        pick -= w.perMille;
    }
    auto ch = [](int c) { return Key::character(static_cast<std::uint8_t>(c)); };
    switch (kind) {
    case Kind::Enter: return ch(keys::Enter);
    case Kind::MenuDigit: return ch('1' + static_cast<int>(random_.below(5)));
    case Kind::OtherDigit: return ch("067890"[random_.below(6)]);
    case Kind::Slash: return ch('/');
    case Kind::Sign: return ch("-.,+ "[random_.below(5)]);
    case Kind::Editing: return random_.below(3) == 0 ? ch(keys::Esc) : ch(keys::Backspace);
    case Kind::NumberLetter: return ch("EeDd&H"[random_.below(6)]);
    case Kind::Printable: return ch(32 + static_cast<int>(random_.below(95)));
    case Kind::Named: return NamedKeys[random_.below(NamedKeys.size())].key;
    case Kind::AnyByte: {
        const auto code = static_cast<std::uint8_t>(random_.below(256));
        return code == 0 ? Key::extended(static_cast<std::uint8_t>(random_.below(256))) : Key::character(code);
    }
    }
    return ch(keys::Enter);
}

void RandomKeys::giving(long keysGiven) {
    if (keysGiven == limit_) throw KeysSpent{};
    if (watcher_) watcher_(keysGiven);
    steps_ = 0;
    emptyPolls_ = 0;
}

void RandomKeys::refill(HeadlessDevice& keyboard, bool wait) {
    if (random_.chance(TypeAheadPerMille)) {
        for (auto n = 2 + random_.below(7); n > 0; --n) keyboard.type(randomKey());
        return;
    }
    if (random_.chance(LongLinePerMille)) {
        // A long line held down or pasted: past the 255 characters a line takes, and over
        // the screen's last rows.
        const auto c = static_cast<std::uint8_t>(32 + random_.below(95));
        for (auto n = 40 + random_.below(300); n > 0; --n)
            keyboard.type(Key::character(random_.chance(900) ? c : static_cast<std::uint8_t>('0' + random_.below(10))));
        return;
    }
    // A poll finds nothing now and then; a wait always gets the next key.
    if (!wait && emptyPolls_ < MostEmptyPolls && random_.chance(500)) {
        ++emptyPolls_;
        return;
    }
    keyboard.type(randomKey());
}

}  // namespace calc::soak
