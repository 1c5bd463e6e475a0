// The tape kept on the disk: what the tape screens tell the keeper, with the keeping folder's
// files in memory: the open tape in its own file, then a block of the roll once it closes; and
// that keeping changes no cell of the screen and no printed byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/adding_testing.hpp"
#include "desk/roll_format.hpp"
#include "desk/tape_roll.hpp"
#include "testsupport/fixed_clock.hpp"
#include "testsupport/memory_roll.hpp"

namespace calc {
namespace {

const std::string Roll = "tapes-2026-12.txt";

std::vector<KeptTape> tapesIn(const std::string& bytes) {
    std::vector<KeptTape> tapes;
    RollReader reader([&](KeptTape& tape) { tapes.push_back(tape); });
    reader.read(bytes);
    reader.end();
    return tapes;
}

// The adding machine with its tapes kept in memory.
struct KeptDesk {
    explicit KeptDesk(const std::string& script) : t(script), keeper(roll, clock) { t.session.roll = &keeper; }
    // The next run, on the files an earlier one left, its tapes marked "b".
    KeptDesk(const std::string& script, const MemoryRoll& earlier) : KeptDesk(script) {
        roll.run = "b";
        roll.files = earlier.files;
    }

    std::vector<KeptTape> tapes(const std::string& name = Roll) { return tapesIn(roll.files[name]); }

    AddingDesk t;
    MemoryRoll roll;
    FixedClock clock{Date{2026, 12, 13}, TimeOfDay{9, 41, 7}};
    RollKeeper keeper;
};

// A clock whose day turns after it was first asked; its time of day is midnight.
struct TurningClock : Clock {
    TurningClock(Date first, Date then) : before(first), after(then) {}
    Date today() const override { return ++calls <= 1 ? before : after; }
    Date before, after;
    mutable int calls = 0;
};

std::vector<std::string> shown(std::initializer_list<const char*> amounts) {
    std::vector<std::string> fields;
    for (const char* amount : amounts) fields.push_back(formatPicture(typedAmount(amount), TapeAmountPicture));
    return fields;
}

TEST(TapeRollTest, AnOpenTapeIsInItsOwnFileAndItsBlockEntersTheRollWhenItCloses) {
    KeptDesk k("150{Enter}2500{Enter}1234{Enter}{Enter}99{Enter}7{Enter}/{Enter}{Wait}5{Enter}{Wait}Groceries{Enter}");
    runTape(k.t);
    ASSERT_EQ(k.t.current, Screen::TapeSubMenu);
    const std::string body =
        "          1.50          25.00          12.34          12.34           0.99 \n"
        "          0.07 \n"
        "TOTAL:          $52.24\n"
        "PRINTED 12-13-2026: Groceries\n";
    EXPECT_EQ(k.roll.files[MemoryRoll::tapeFile("a1")], "OPEN TAPE  BEGUN 12-13-2026 09:41:07\n" + body);
    EXPECT_EQ(k.roll.files[Roll], "");
    k.keeper.finish();  // the run ends at the sub menu: the block is closed, totalled
    EXPECT_EQ(k.roll.files[Roll], "TAPE 1  BEGUN 12-13-2026 09:41:07  ID a1\n" + body + "END OF TAPE 1\n");
    EXPECT_EQ(k.roll.files.count(MemoryRoll::tapeFile("a1")), 0u);
    const auto tapes = k.tapes();
    ASSERT_EQ(tapes.size(), 1u);
    EXPECT_EQ(tapes[0].entries, shown({"150", "2500", "1234", "1234", "99", "7"}));
    EXPECT_EQ(tapes[0].labels, std::vector<std::string>{"Groceries"});
    EXPECT_TRUE(tapes[0].closed);
    EXPECT_FALSE(tapes[0].cutShort);
    EXPECT_FALSE(k.roll.rollHeld());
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
    EXPECT_FALSE(k.roll.files[Roll].empty());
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
    EXPECT_FALSE(k.roll.rollHeld());  // the roll is let go once the blocks are in
    EXPECT_EQ(k.roll.files.size(), 1u);  // and no tape's own file is left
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

// Every accepted entry is in the tape's file before the next key is read; a tape cut short after
// 7 amounts keeps exactly those 7, and the next run adds its block as not totalled, cut short.
TEST(TapeRollTest, EachEntryIsKeptBeforeTheNextKeyAndACutTapeIsAddedNextTime) {
    std::string script;
    for (int k = 1; k <= 7; ++k) script += std::to_string(k * 100) + "{Enter}";
    KeptDesk k(script);
    runTape(k.t);  // waits for line 8 when the script ends
    ASSERT_EQ(k.t.current, Screen::OfferBalance);
    auto open = tapesIn(k.roll.files[MemoryRoll::tapeFile("a1")]);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].entries, shown({"100", "200", "300", "400", "500", "600", "700"}));
    EXPECT_FALSE(open[0].closed);
    // What an ending signal would write: the tape closed as it stands.
    EXPECT_EQ(k.roll.onSignal, "\nNOT TOTALLED\nEND OF TAPE\n");

    // The run is killed: nothing more is written. The next run adds the tape at its first amount.
    KeptDesk next("900{Enter}", k.roll);
    runTape(next.t);
    const auto tapes = next.tapes();
    ASSERT_EQ(tapes.size(), 1u);
    EXPECT_EQ(tapes[0].entries.size(), 7u);
    EXPECT_TRUE(tapes[0].closed);
    EXPECT_TRUE(tapes[0].cutShort);
    EXPECT_TRUE(tapes[0].total.empty());
    EXPECT_NE(next.roll.files[Roll].find("          7.00 \nNOT TOTALLED\nEND OF TAPE 1, CUT SHORT\n"), std::string::npos);
    EXPECT_EQ(next.roll.files.count(MemoryRoll::tapeFile("a1")), 0u);
    next.keeper.finish();
    EXPECT_EQ(next.tapes().back().number, 2);
}

// The end armed for an ending signal follows the tape: not totalled until it is, cleared when it closes.
TEST(TapeRollTest, TheEndArmedForASignalFollowsTheTape) {
    const std::string five = "150{Enter}250{Enter}350{Enter}400{Enter}500{Enter}";
    struct Case {
        std::string keys, armed;
    };
    const Case cases[] = {
        {"150{Enter}", "\nNOT TOTALLED\nEND OF TAPE\n"},
        {five, "NOT TOTALLED\nEND OF TAPE\n"},  // five amounts: a whole line
        {five + "/{Enter}", "END OF TAPE\n"},
        {five + "/{Enter}{Wait}5{Enter}{Wait}X{Enter}", "END OF TAPE\n"},
    };
    for (const Case& c : cases) {
        KeptDesk k(c.keys);
        runTape(k.t);
        EXPECT_EQ(k.roll.onSignal, c.armed) << c.keys;
        k.keeper.finish();
        EXPECT_EQ(k.roll.onSignal, "") << c.keys;
    }
}

TEST(TapeRollTest, TheNumberingStartsAgainInANewMonth) {
    KeptDesk k("100{Enter}/{Enter}{Wait}1{Enter}{Wait}200{Enter}/{Enter}{Wait}1{Enter}{Wait}300{Enter}/{Enter}{Wait}4{Enter}");
    // The month turns after the first tape: the date is read when a tape's first amount is typed.
    TurningClock turning(Date{2026, 11, 30}, Date{2026, 12, 1});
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

// A printout made after midnight keeps its own date in the roll, not the day the tape was begun.
TEST(TapeRollTest, APrintoutKeepsItsOwnDate) {
    KeptDesk k("150{Enter}/{Enter}{Wait}5{Enter}{Wait}LATE{Enter}");
    TurningClock midnight(Date{2026, 12, 13}, Date{2026, 12, 14});
    RollKeeper keeper(k.roll, midnight);
    k.t.session.roll = &keeper;
    runTape(k.t);
    keeper.finish();
    const auto tapes = k.tapes();
    ASSERT_EQ(tapes.size(), 1u);
    EXPECT_EQ(tapes[0].begun.substr(0, 10), "12-13-2026");
    EXPECT_EQ(tapes[0].printedOn, "12-14-2026");
    EXPECT_NE(tapeReprint(tapes[0]).find("DATE: 12-14-2026"), std::string::npos);
}

// A disk that takes no more never touches the tape on the screen; the run says once at its end
// where the tape could not be kept.
TEST(TapeRollTest, AFullDiskLeavesTheTapeOnScreenAsItIs) {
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
              "calcmain: the tape roll could not be kept in rolls/open-tapes/a1.tape: No space left on device\n");
    EXPECT_EQ(k.roll.files[MemoryRoll::tapeFile("a1")].size(), 60u);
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
    EXPECT_EQ(told[0], "calcmain: the tape roll could not be kept in rolls/open-tapes/a1.tape: No space left on device\n");
    k.keeper.finish();
    EXPECT_EQ(told.size(), 1u);
}

// While another run holds the roll, a closed tape stays whole in its own file, and the next run
// that takes the roll adds it, numbered after the blocks already there.
TEST(TapeRollTest, ATapeClosedWhileAnotherRunHoldsTheRollWaitsInItsFile) {
    KeptDesk k("150{Enter}250{Enter}/{Enter}{Wait}4{Enter}");
    k.roll.elsewhere.insert(Roll);
    k.roll.files[Roll] = "TAPE 1  BEGUN 12-13-2026 09:00:00\nEND OF TAPE 1\n";
    runTape(k.t);
    k.keeper.finish();
    EXPECT_EQ(k.roll.files[Roll], "TAPE 1  BEGUN 12-13-2026 09:00:00\nEND OF TAPE 1\n");
    EXPECT_EQ(k.roll.files[MemoryRoll::tapeFile("a1")],
              "OPEN TAPE  BEGUN 12-13-2026 09:41:07\n          1.50           2.50 \nTOTAL:           $4.00\nEND OF TAPE\n");
    EXPECT_TRUE(k.keeper.failureNote("calcmain").empty());  // nothing is lost

    KeptDesk next("900{Enter}/{Enter}{Wait}4{Enter}", k.roll);
    runTape(next.t);
    const auto tapes = next.tapes();
    ASSERT_EQ(tapes.size(), 3u);
    EXPECT_EQ(tapes[1].number, 2);
    EXPECT_EQ(tapes[1].id, "a1");
    EXPECT_EQ(tapes[1].entries, shown({"150", "250"}));
    EXPECT_EQ(tapes[1].total, "          $4.00");
    EXPECT_FALSE(tapes[1].cutShort);
    EXPECT_EQ(tapes[2].number, 3);
    EXPECT_EQ(tapes[2].id, "b1");
    EXPECT_EQ(next.roll.files.size(), 1u);
}

// A tape's file that is still there although its block is the roll's last (its run ended
// between the two steps) is removed, not added twice.
TEST(TapeRollTest, ABlockAlreadyInTheRollIsNotAddedTwice) {
    KeptDesk k("900{Enter}/{Enter}{Wait}4{Enter}");
    k.roll.run = "b";
    k.roll.files[Roll] = "TAPE 4  BEGUN 12-13-2026 09:00:00  ID a7\n          1.00 \nTOTAL:           $1.00\nEND OF TAPE 4\n";
    k.roll.files[MemoryRoll::tapeFile("a7")] = "OPEN TAPE  BEGUN 12-13-2026 09:00:00\n          1.00 \nTOTAL:           $1.00\nEND OF TAPE\n";
    runTape(k.t);
    const auto tapes = k.tapes();
    ASSERT_EQ(tapes.size(), 2u);
    EXPECT_EQ(tapes[0].id, "a7");
    EXPECT_EQ(tapes[1].number, 5);
    EXPECT_EQ(tapes[1].id, "b1");
    EXPECT_EQ(k.roll.files.size(), 1u);
}

// A roll edited by hand: it ends without a line end and holds notes that begin like a heading.
// The next block starts on a line of its own, and its number follows the last real heading.
TEST(TapeRollTest, AHandEditedRollKeepsBlocksOnTheirOwnLines) {
    KeptDesk k("900{Enter}/{Enter}{Wait}4{Enter}");
    const std::string edited = "TAPE 3  BEGUN 12-13-2026 09:00:00\nEND OF TAPE 3\nTAPE 9 was a mistake\nTAPES checked by Ann";
    k.roll.files[Roll] = edited;
    runTape(k.t);
    EXPECT_EQ(k.roll.files[Roll].substr(0, edited.size() + 1), edited + "\n");
    EXPECT_EQ(k.roll.files[Roll].substr(edited.size() + 1, 14), "TAPE 4  BEGUN ");
    const auto tapes = k.tapes();
    ASSERT_EQ(tapes.size(), 2u);
    EXPECT_EQ(tapes[1].number, 4);
    EXPECT_EQ(tapes[1].entries, shown({"900"}));
}

// calcmain --tape N gives the printout again, byte for byte, from the roll alone.
TEST(TapeRollTest, AKeptTapeIsLaidOutAsItsPrintout) {
    struct Case {
        const char* name;
        std::string keys;
    };
    std::string sixty, fiftyFive, zeroAtSix = "100{Enter}200{Enter}300{Enter}400{Enter}500{Enter}0{Enter}700{Enter}800{Enter}";
    for (int k = 1; k <= 60; ++k) sixty += std::to_string(k * 101) + "{Enter}";
    for (int k = 1; k <= 55; ++k) fiftyFive += std::to_string(k * 3) + "{Enter}";
    const Case cases[] = {
        {"seven, / on 8", "1{Enter}2{Enter}3{Enter}4{Enter}5{Enter}6{Enter}7{Enter}/{Enter}"},
        {"full tape", sixty},
        {"0 at entry 6, later amounts", zeroAtSix + "/{Enter}"},
        {"55 amounts, / on 56", fiftyFive + "/{Enter}"},
        {"all zero", "0{Enter}0{Enter}/{Enter}"},
        {"negative and wide", "-99999999999{Enter}123456789012345{Enter}/{Enter}"},
    };
    for (const Case& c : cases) {
        AddingDesk t(c.keys + "{Wait}5{Enter}{Wait}LABEL, " + c.name + "{Enter}");
        MemoryRoll roll;
        RollKeeper keeper(roll, t.clock);  // the printout's date
        t.session.roll = &keeper;
        runTape(t);
        keeper.finish();
        ASSERT_EQ(t.printer.printouts, 1) << c.name;
        const auto tapes = tapesIn(roll.files["tapes-2026-07.txt"]);
        ASSERT_EQ(tapes.size(), 1u) << c.name;
        EXPECT_EQ(tapeReprint(tapes[0]), t.printer.bytes) << c.name;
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
