/*
 * Tests the headless keyboard's rules for typing ahead, waiting, discarding and refilling, and the
 * check run on each show. Keys read back in script notation, with "-" for a poll that finds none.
 */
#include "testsupport/headless.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calc {
namespace {

std::string read(HeadlessDevice& device, bool wait) {
    const auto key = device.readKey(wait);
    return key ? keyScript(*key) : "-";
}

TEST(HeadlessDeviceTest, KeysBeforeAWaitAreTypedAheadAndTheRestWaitForTheProgram) {
    HeadlessDevice device("12{Wait}3");
    EXPECT_EQ(read(device, false), "1");
    EXPECT_EQ(read(device, false), "2");
    EXPECT_EQ(read(device, false), "-");  // a poll does not reach past the wait
    EXPECT_EQ(read(device, true), "3");
    EXPECT_EQ(device.keysGiven(), 3);
    // Every slot is used, so the vector was emptied: a wait throws, while a later poll quietly
    // returns nothing.
    EXPECT_THROW(device.readKey(true), ScriptEnded);
    EXPECT_EQ(read(device, false), "-");
}

TEST(HeadlessDeviceTest, DiscardingThrowsAwayOnlyWhatIsTypedAhead) {
    HeadlessDevice device("12{Wait}34{Wait}5");
    // Drops only the 1 and the 2. The slots {Wait}, 3, 4, {Wait} and 5 remain, and keysLeft skips
    // the two waits, giving 3.
    device.discardTypeAhead();
    EXPECT_EQ(device.keysDiscarded(), 2);
    EXPECT_EQ(device.keysLeft(), 3u);
    EXPECT_EQ(read(device, true), "3");
    // The wait that read the 3 left the 4 typed ahead, so this discard drops just the 4 and the
    // count reaches 3. lastKeys shows only the keys given.
    device.discardTypeAhead();
    EXPECT_EQ(read(device, true), "5");
    EXPECT_EQ(device.keysDiscarded(), 3);
    EXPECT_EQ(device.lastKeys(), "35");
}

// Types the next of its keys at each read with nothing typed ahead, a burst of two at the
// second, and counts the program's steps.
class Counting : public KeySource {
public:
    void refill(HeadlessDevice& keyboard, bool) override {
        ++refills;
        // Refill 1 types x, refill 2 types a and b, refills 3 and 4 type x, and any later refill
        // types nothing.
        if (refills == 2) keyboard.type("ab");
        else if (refills < 5) keyboard.type(Key::character('x'));
    }
    void giving(long keysGiven) override { given.push_back(keysGiven); }
    void stepped() override { ++steps; }
    int refills = 0;
    int steps = 0;
    std::vector<long> given;
};

TEST(HeadlessDeviceTest, ASourceRefillsOnlyWhenNothingIsTypedAhead) {
    Counting source;
    HeadlessDevice device;
    device.refillFrom(&source);
    std::string keys;
    // Reads alternate between wait and poll. The third read takes the b still typed ahead without
    // a refill, so five keys need only four refills, and giving is told 0 to 4.
    for (int i = 0; i < 5; ++i) keys += read(device, i % 2 == 0);
    EXPECT_EQ(keys, "xabxx");
    EXPECT_EQ(source.refills, 4);
    EXPECT_EQ(source.given, (std::vector<long>{0, 1, 2, 3, 4}));
    EXPECT_EQ(read(device, false), "-");  // the source types nothing: a poll finds nothing
    // That failed poll is the only step so far. The throw below adds none because it comes before
    // stepped, and the bell and the discard add one each, making 3.
    EXPECT_EQ(source.steps, 1);
    EXPECT_THROW(device.readKey(true), ScriptEnded);
    device.bell();
    device.discardTypeAhead();
    EXPECT_EQ(source.steps, 3);
}

TEST(HeadlessDeviceTest, TheCheckSeesEveryScreenShownAndItsFaultEndsTheRun) {
    HeadlessConsole hc("{Wait}1{Wait}2");
    int seen = 0;
    hc.device.checkEachShow([&](const ScreenBuffer& screen) {
        ++seen;
        if (screen.at(1, 1).ch == 'X') throw std::runtime_error("an X in the corner");
    });
    // The script starts with {Wait}, so a poll finds nothing and leaves the 1 for the wait.
    EXPECT_EQ(hc.console.pollKey(), "");
    hc.console.placeCursor(1, 1);
    hc.console.writeText("A", LineEnd::No);
    EXPECT_EQ(hc.console.waitKey(), Key::character('1'));
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(hc.device.shown(), &hc.console.screen());
    hc.console.placeCursor(1, 1);
    hc.console.writeText("X", LineEnd::No);
    // The check throws from show before a key is taken, so the 2 is still left.
    EXPECT_THROW(hc.console.waitKey(), std::runtime_error);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(hc.device.keysLeft(), 1u);
}

}  // namespace
}  // namespace calc
