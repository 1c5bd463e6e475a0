// The roll's soak: 10,000 tapes typed, totalled and printed on the headless adding machine,
// each kept in a roll on the disk. The live heap stays where it was after the first hundred
// tapes, and the roll holds exactly one block a tape. (The roll's fsyncs are left out here:
// what is measured is memory and size, and 30,000 fsyncs would only make the test slow.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "testsupport/adding_testing.hpp"
#include "desk/roll_format.hpp"
#include "desk/tape_roll.hpp"
#include "platform/roll_file.hpp"
#include "tests/soak/live_heap.hpp"
#include "testsupport/failing_calls.hpp"
#include "testsupport/fixed_clock.hpp"
#include "testsupport/temp_folder.hpp"

namespace calc::soak {
namespace {

constexpr int Tapes = 10'000;
constexpr int WarmUp = 100;
// The heap may differ by what a string's capacity rounds to, no more.
constexpr std::size_t SlackBytes = 256;

// The tapes and blocks kept in the roll of folder.
std::size_t tapesIn(HeldFolder& folder, long* last = nullptr) {
    std::size_t count = 0;
    RollReader reader([&](KeptTape& tape) {
        ++count;
        if (last != nullptr) *last = tape.number;
    });
    readRollPieces(folder, 2026, 12, [&](std::string_view piece) { reader.read(piece); });
    reader.end();
    return count;
}

int noSync(int) { return 0; }

TEST(RollSoakTest, TenThousandTapesKeepTheHeapFlatAndTheRollLinear) {
    const TempFolder temporary("roll_soak_test", "/tmp");
    const std::string folder = temporary.path().string();
    HeldFolder held(folder);
    ReplacedCalls unsynced;  // without waiting for the disk
    unsynced.calls().fsync = noSync;
    {
        const std::string tape = "150{Enter}2500{Enter}/{Enter}{Wait}5{Enter}{Wait}SOAK{Enter}{Wait}1{Enter}";
        AddingDesk t(tape);
        RollFile store(held);
        FixedClock clock{Date{2026, 12, 13}, TimeOfDay{9, 41, 7}};
        RollKeeper keeper(store, clock);
        t.session.roll = &keeper;
        runTape(t);  // the first tape; CLR/ADD leaves the next one waiting for its line 1
        LiveHeap warm{};
        for (int n = 2; n <= Tapes; ++n) {
            t.printer.bytes.clear();
            t.type(tape);
            t.runFrom(Screen::OfferBalance);
            ASSERT_EQ(t.current, Screen::OfferBalance) << "tape " << n;
            if (n == WarmUp) warm = liveHeap();
            if (n % 1000 == 0) {
                ASSERT_EQ(tapesIn(held), static_cast<std::size_t>(n)) << "tape " << n;
            }
        }
        const LiveHeap end = liveHeap();
        EXPECT_LE(end.bytes, warm.bytes + SlackBytes);
        EXPECT_LE(end.blocks, warm.blocks + 2);
        keeper.finish();
        EXPECT_EQ(keeper.failureNote("calcmain"), "");
    }
    long last = 0;
    ASSERT_EQ(tapesIn(held, &last), static_cast<std::size_t>(Tapes));
    EXPECT_EQ(last, Tapes);
    EXPECT_TRUE(std::filesystem::is_empty(temporary / OpenTapesFolder));
}

}  // namespace
}  // namespace calc::soak
