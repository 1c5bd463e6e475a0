// The roll's soak: 10,000 tapes typed, totalled and printed on the headless adding machine,
// each kept in a roll on the disk. The live heap stays where it was after the first hundred
// tapes, and the roll grows by exactly one block a tape. (The roll's fsyncs are left out here:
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
#include "testsupport/memory_roll.hpp"
#include "testsupport/temp_folder.hpp"

namespace calc::soak {
namespace {

constexpr int Tapes = 10'000;
constexpr int WarmUp = 100;
// The heap may differ by what a string's capacity rounds to, no more.
constexpr std::size_t SlackBytes = 256;

// The roll file, without waiting for the disk.
class UnsyncedRoll : public RollSink {
public:
    explicit UnsyncedRoll(std::string folder) : file(std::move(folder)) {}
    long take(int year, int month, bool wait) override { return file.take(year, month, wait); }
    bool append(std::string_view bytes, bool) override { return file.append(bytes, false); }
    void letGo() override { file.letGo(); }
    std::string where() const override { return file.where(); }

    RollFile file;
};

// One tape as the roll keeps it.
std::string block(long number, const SetClock& clock) {
    return rollHeading(number, clock.date, clock.time) + rollEntry(1.5) + rollEntry(25) + "\n" + rollTotal(26.5) +
           rollPrinted("SOAK") + rollEnd(number, true);
}

TEST(RollSoakTest, TenThousandTapesKeepTheHeapFlatAndTheRollLinear) {
    const TempFolder temporary("roll_soak_test", "/tmp");
    const std::string folder = temporary.path().string();
    const std::string roll = folder + "/" + rollFileName(2026, 12);
    {
        const std::string tape = "150{Enter}2500{Enter}/{Enter}{Wait}5{Enter}{Wait}SOAK{Enter}{Wait}1{Enter}";
        AddingDesk t(tape);
        UnsyncedRoll sink(folder);
        SetClock clock;
        RollKeeper keeper(sink, clock);
        t.session.roll = &keeper;
        runTape(t);  // the first tape; CLR/ADD leaves the next one waiting for its line 1
        LiveHeap warm{};
        std::uintmax_t expected = block(1, clock).size();
        for (int n = 2; n <= Tapes; ++n) {
            t.printer.bytes.clear();
            t.type(tape);
            t.runFrom(Screen::OfferBalance);
            ASSERT_EQ(t.current, Screen::OfferBalance) << "tape " << n;
            expected += block(n, clock).size();
            if (n == WarmUp) warm = liveHeap();
            if (n % 1000 == 0) {
                ASSERT_EQ(std::filesystem::file_size(roll), expected) << "tape " << n;
            }
        }
        const LiveHeap end = liveHeap();
        EXPECT_LE(end.bytes, warm.bytes + SlackBytes);
        EXPECT_LE(end.blocks, warm.blocks + 2);
        keeper.finish();
        EXPECT_EQ(keeper.failureNote("calcmain"), "");
        EXPECT_EQ(std::filesystem::file_size(roll), expected);
    }
    std::vector<KeptTape> tapes;
    ASSERT_EQ(readRoll(folder, 2026, 12, tapes), 0);
    ASSERT_EQ(tapes.size(), static_cast<std::size_t>(Tapes));
    EXPECT_EQ(tapes.back().number, Tapes);
}

}  // namespace
}  // namespace calc::soak
