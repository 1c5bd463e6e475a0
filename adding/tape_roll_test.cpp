// The tape kept in the roll: what the tape screens tell it, block by block, with the roll in
// memory; and that keeping changes no cell of the screen and no printed byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/adding_testing.hpp"
#include "desk/roll_format.hpp"
#include "desk/tape_roll.hpp"
#include "testsupport/memory_roll.hpp"

namespace calc {
namespace {

const std::string Roll = "tapes-2026-12.txt";

// The adding machine with its tapes kept in a roll in memory.
struct KeptDesk {
    explicit KeptDesk(const std::string& script) : t(script), keeper(roll, clock) { t.session.roll = &keeper; }

    std::vector<KeptTape> tapes(const std::string& name = Roll) {
        RollReader reader(true);
        reader.read(roll.rolls[name]);
        reader.end();
        return reader.tapes();
    }

    AddingDesk t;
    MemoryRoll roll;
    SetClock clock;
    RollKeeper keeper;
};

std::vector<std::string> shown(std::initializer_list<const char*> amounts) {
    std::vector<std::string> fields;
    for (const char* amount : amounts) fields.push_back(formatPicture(typedAmount(amount), RollEntryPicture));
    return fields;
}

TEST(TapeRollTest, ATapeTotalledAndPrintedIsOneBlockWithItsLabel) {
    KeptDesk k("150{Enter}2500{Enter}1234{Enter}{Enter}99{Enter}7{Enter}/{Enter}{Wait}5{Enter}{Wait}Groceries{Enter}");
    runTape(k.t);
    ASSERT_EQ(k.t.current, Screen::TapeSubMenu);
    EXPECT_EQ(k.roll.rolls[Roll],
              "TAPE 1  BEGUN 12-13-2026 09:41:07\n"
              "          1.50          25.00          12.34          12.34           0.99 \n"
              "          0.07 \n"
              "TOTAL:          $52.24\n"
              "PRINTED: Groceries\n");
    k.keeper.finish();  // the run ends at the sub menu: the block is closed, totalled
    EXPECT_EQ(k.roll.rolls[Roll].substr(k.roll.rolls[Roll].size() - 14), "END OF TAPE 1\n");
    const auto tapes = k.tapes();
    ASSERT_EQ(tapes.size(), 1u);
    EXPECT_EQ(tapes[0].entries, shown({"150", "2500", "1234", "1234", "99", "7"}));
    EXPECT_EQ(tapes[0].labels, std::vector<std::string>{"Groceries"});
    EXPECT_TRUE(tapes[0].closed);
    EXPECT_FALSE(tapes[0].cutShort);
}

// Keeping adds nothing to the screen or the printout: both runs end identical, cell for cell.
TEST(TapeRollTest, KeepingChangesNoCellAndNoPrintedByte) {
    const std::string script = "150{Enter}-500{Enter}/{Enter}{Wait}5{Enter}{Wait}A LABEL{Enter}{Wait}{Enter}300{Enter}/{Enter}{Wait}1{Enter}";
    KeptDesk k(script);
    AddingDesk plain(script);
    runTape(k.t);
    runTape(plain);
    EXPECT_EQ(k.t.current, plain.current);
    for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(k.t.row(r), plain.row(r)) << "row " << r;
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(k.t.attr(r, c), plain.attr(r, c)) << r << "," << c;
    }
    EXPECT_EQ(k.t.printer.bytes, plain.printer.bytes);
    EXPECT_FALSE(k.roll.rolls[Roll].empty());
}

// Each way to a new tape or away from it closes the block; a tape ended on line 1 keeps nothing.
TEST(TapeRollTest, ClrAddACarriedTotalAndMainMenuGiveOneBlockEach) {
    KeptDesk k(
        "1000{Enter}2000{Enter}/{Enter}{Wait}"  // tape 1: 30.00
        "{Enter}{Wait}500{Enter}/{Enter}{Wait}"   // continue: tape 2 starts with 30.00
        "1{Enter}{Wait}/{Enter}{Wait}"             // CLR/ADD, then "/" on line 1: nothing kept
        "1{Enter}{Wait}700{Enter}/{Enter}{Wait}"   // CLR/ADD: tape 3
        "4{Enter}");                               // MAIN MENU
    runTape(k.t);
    EXPECT_EQ(k.t.current, Screen::MainMenu);
    const auto tapes = k.tapes();
    ASSERT_EQ(tapes.size(), 3u);
    EXPECT_EQ(tapes[0].entries, shown({"1000", "2000"}));
    EXPECT_EQ(tapes[0].total, "         $30.00");
    EXPECT_EQ(tapes[1].entries, shown({"3000", "500"}));
    EXPECT_EQ(tapes[1].total, "         $35.00");
    EXPECT_EQ(tapes[2].entries, shown({"700"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tapes[i].number, i + 1);
        EXPECT_TRUE(tapes[i].closed);
    }
    EXPECT_FALSE(k.roll.held);  // the roll is let go once no block is open
}

TEST(TapeRollTest, LeavingThroughTheCalculatorsClosesTheBlock) {
    KeptDesk k("12345{Enter}/{Enter}{Wait}2{Enter}6{Enter}7{Enter}{Wait}3{Enter}{Wait}100{Enter}/{Enter}{Wait}"
               "3{Enter}6{Enter}3{Enter}{Wait}4{Enter}");
    runTape(k.t);
    EXPECT_EQ(k.t.current, Screen::MainMenu);
    const auto tapes = k.tapes();
    ASSERT_EQ(tapes.size(), 2u);
    EXPECT_EQ(tapes[0].entries, shown({"12345"}));
    EXPECT_EQ(tapes[1].entries, shown({"100"}));
    EXPECT_TRUE(tapes[0].closed);
    EXPECT_TRUE(tapes[1].closed);
}

// Every accepted entry is in the roll before the next key is read; a tape cut short after 7
// amounts keeps exactly those 7, and the next run closes its block as not totalled.
TEST(TapeRollTest, EachEntryIsKeptBeforeTheNextKeyAndACutTapeIsClosedNextTime) {
    std::string script;
    for (int k = 1; k <= 7; ++k) script += std::to_string(k * 100) + "{Enter}";
    KeptDesk k(script);
    runTape(k.t);  // waits for line 8 when the script ends
    ASSERT_EQ(k.t.current, Screen::OfferBalance);
    auto tapes = k.tapes();
    ASSERT_EQ(tapes.size(), 1u);
    EXPECT_EQ(tapes[0].entries, shown({"100", "200", "300", "400", "500", "600", "700"}));
    EXPECT_FALSE(tapes[0].closed);

    // The run is killed: nothing more is written. The next run takes the roll at its first amount.
    KeptDesk next("900{Enter}");
    next.roll.rolls = k.roll.rolls;
    runTape(next.t);
    tapes = next.tapes();
    ASSERT_EQ(tapes.size(), 2u);
    EXPECT_EQ(tapes[0].entries.size(), 7u);
    EXPECT_TRUE(tapes[0].closed);
    EXPECT_TRUE(tapes[0].cutShort);
    EXPECT_TRUE(tapes[0].total.empty());
    EXPECT_EQ(tapes[1].number, 2);
    EXPECT_NE(next.roll.rolls[Roll].find("          7.00 \nNOT TOTALLED\nEND OF TAPE 1, CUT SHORT\nTAPE 2"),
              std::string::npos);
}

TEST(TapeRollTest, TheNumberingStartsAgainInANewMonth) {
    KeptDesk k("100{Enter}/{Enter}{Wait}1{Enter}{Wait}200{Enter}/{Enter}{Wait}1{Enter}{Wait}300{Enter}/{Enter}{Wait}4{Enter}");
    // The month turns after the first tape: the date is read when a tape's first amount is typed.
    struct TurningClock : Clock {
        int* calls;
        explicit TurningClock(int* c) : calls(c) {}  // its time of day is midnight
        Date today() const override { return ++*calls <= 1 ? Date{2026, 11, 30} : Date{2026, 12, 1}; }
    };
    int calls = 0;
    TurningClock turning(&calls);
    RollKeeper keeper(k.roll, turning);
    k.t.session.roll = &keeper;
    runTape(k.t);
    const auto november = k.tapes("tapes-2026-11.txt");
    const auto december = k.tapes("tapes-2026-12.txt");
    ASSERT_EQ(november.size(), 1u);
    ASSERT_EQ(december.size(), 2u);
    EXPECT_EQ(november[0].number, 1);
    EXPECT_EQ(december[0].number, 1);
    EXPECT_EQ(december[1].number, 2);
    EXPECT_EQ(december[0].begun, "12-01-2026 00:00:00");
}

// A roll that takes no more (a full disk) never touches the tape on the screen; the run says
// once at its end where the roll could not be kept.
TEST(TapeRollTest, AFullRollLeavesTheTapeOnScreenAsItIs) {
    const std::string script = "150{Enter}2500{Enter}1234{Enter}/{Enter}{Wait}5{Enter}{Wait}X{Enter}";
    KeptDesk k(script);
    k.roll.room = 60;
    AddingDesk plain(script);
    runTape(k.t);
    runTape(plain);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(k.t.row(r), plain.row(r)) << "row " << r;
    EXPECT_EQ(k.t.printer.bytes, plain.printer.bytes);
    k.keeper.finish();
    EXPECT_EQ(k.keeper.failureNote("calcmain"),
              "calcmain: the tape roll could not be kept in rolls/" + Roll + ": No space left on device\n");
    EXPECT_EQ(k.roll.rolls[Roll].size(), 60u);
}

// The program hears of the first failure at once, while the run goes on, so that it can say it
// whatever ends the run; later failures and the end add nothing.
TEST(TapeRollTest, TheFirstFailureIsToldAtOnceAndOnlyOnce) {
    KeptDesk k("150{Enter}2500{Enter}1234{Enter}/{Enter}{Wait}4{Enter}");
    k.roll.room = 60;
    std::vector<std::string> told;
    k.keeper.onFirstFailure([&] { told.push_back(k.keeper.failureNote("calcmain")); });
    runTape(k.t);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "calcmain: the tape roll could not be kept in rolls/" + Roll + ": No space left on device\n");
    k.keeper.finish();
    EXPECT_EQ(told.size(), 1u);
}

// While another run holds the roll the tape waits whole in memory, and is written, numbered
// after the other run's blocks, once the roll comes free.
TEST(TapeRollTest, ATapeWaitsWhileAnotherRunHoldsTheRoll) {
    KeptDesk k("150{Enter}250{Enter}/{Enter}");
    k.roll.busyTakes = 2;  // held while the two amounts are typed, free at the total
    k.roll.rolls[Roll] = "TAPE 1  BEGUN 12-13-2026 09:00:00\nEND OF TAPE 1\n";
    runTape(k.t);
    EXPECT_EQ(k.roll.takes, 3);
    const auto tapes = k.tapes();
    ASSERT_EQ(tapes.size(), 2u);
    EXPECT_EQ(tapes[1].number, 2);
    EXPECT_EQ(tapes[1].entries, shown({"150", "250"}));
    EXPECT_EQ(tapes[1].total, "          $4.00");
    EXPECT_EQ(tapes[1].begun, "12-13-2026 09:41:07");
    k.keeper.finish();
    EXPECT_TRUE(k.keeper.failureNote("calcmain").empty());
}

TEST(TapeRollTest, ARollHeldToTheEndIsSaidNotKept) {
    KeptDesk k("150{Enter}/{Enter}{Wait}4{Enter}");
    k.roll.busy = true;
    runTape(k.t);
    k.keeper.finish();
    EXPECT_TRUE(k.roll.rolls[Roll].empty());
    EXPECT_EQ(k.keeper.failureNote("calcmain"), "calcmain: the tape roll could not be kept in rolls/" + Roll +
                                                    ": another run held it\n");
}

// calcmain --tape N gives the printout again, byte for byte, from the roll alone.
TEST(TapeRollTest, AKeptTapeIsLaidOutAsItsPrintout) {
    struct Case {
        const char* name;
        std::string keys;
    };
    std::string sixty, zeroAtSix = "100{Enter}200{Enter}300{Enter}400{Enter}500{Enter}0{Enter}700{Enter}";
    for (int k = 1; k <= 60; ++k) sixty += std::to_string(k * 101) + "{Enter}";
    const Case cases[] = {
        {"seven, / on 8", "1{Enter}2{Enter}3{Enter}4{Enter}5{Enter}6{Enter}7{Enter}/{Enter}"},
        {"full tape", sixty},
        {"0 at entry 6", zeroAtSix + "/{Enter}"},
        {"negative and wide", "-99999999999{Enter}123456789012345{Enter}/{Enter}"},
    };
    for (const Case& c : cases) {
        AddingDesk t(c.keys + "{Wait}5{Enter}{Wait}LABEL, " + c.name + "{Enter}");
        MemoryRoll roll;
        RollKeeper keeper(roll, t.clock);  // the printout's date
        t.session.roll = &keeper;
        runTape(t);
        ASSERT_EQ(t.printer.printouts, 1) << c.name;
        RollReader reader(true);
        reader.read(roll.rolls["tapes-2026-07.txt"]);
        reader.end();
        EXPECT_EQ(tapeReprint(reader.tapes(), 1), t.printer.bytes) << c.name;
    }
}

// Keeping off: the session's roll keeps nothing, and nothing is asked of any file.
TEST(TapeRollTest, WithoutKeepingNothingIsWritten) {
    AddingDesk t("150{Enter}/{Enter}{Wait}5{Enter}{Wait}X{Enter}");
    EXPECT_EQ(t.session.roll, &TapeRoll::none());
    runTape(t);
    EXPECT_TRUE(t.files.files.empty());
}

}  // namespace
}  // namespace calc
