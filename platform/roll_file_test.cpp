#include "platform/roll_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desk/roll_format.hpp"
#include "desk/tape_roll.hpp"
#include "desk/tape_printout.hpp"
#include "platform/ending_signals.hpp"
#include "testsupport/failing_calls.hpp"
#include "testsupport/fixed_clock.hpp"
#include "testsupport/temp_folder.hpp"

namespace calc {
namespace {

namespace fs = std::filesystem;

const std::string Roll = "tapes-2026-12.txt";
const FixedClock Clock{Date{2026, 12, 13}, TimeOfDay{9, 41, 7}};

// A fresh folder, removed afterwards, held as the keeping folder.
struct Folder : TempFolder {
    Folder() : TempFolder("roll_file_test", "/tmp"), held(path().string()) {}
    // The roll with each heading's identity left out, for comparing.
    std::string roll() const { return std::regex_replace(bytesOf(Roll), std::regex("  ID [0-9a-z-]+\n"), "\n"); }
    static std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    }
    HeldFolder held;
};

std::vector<KeptTape> readBack(Folder& folder) {
    std::vector<KeptTape> tapes;
    RollReader reader([&](KeptTape& tape) { tapes.push_back(tape); });
    EXPECT_EQ(readRollPieces(folder.held, 2026, 12, [&](std::string_view piece) { reader.read(piece); }).refusal,
              RollRefusal::None);
    reader.end();
    return tapes;
}

// Two tapes through the keeper onto the disk.
void typeTwoTapes(RollStore& store) {
    RollKeeper keeper(store, Clock);
    keeper.entry(1.5);
    keeper.entry(25);
    keeper.total(26.5);
    keeper.printed("Groceries");
    keeper.left();
    keeper.entry(-3);
    keeper.finish();
}

TEST(RollFile, KeepsBlocksInANewRollWithTheUmasksMode) {
    Folder folder;
    const mode_t before = ::umask(027);
    RollFile file(folder.held);
    typeTwoTapes(file);
    ::umask(before);
    EXPECT_EQ(folder.roll(),
              "TAPE 1  BEGUN 12-13-2026 09:41:07\n"
              "          1.50          25.00 \n"
              "TOTAL:          $26.50\n"
              "PRINTED 12-13-2026: Groceries\n"
              "END OF TAPE 1\n"
              "TAPE 2  BEGUN 12-13-2026 09:41:07\n"
              "         -3.00 \n"
              "NOT TOTALLED\n"
              "END OF TAPE 2\n");
    EXPECT_NE(folder.bytesOf(Roll).find("TAPE 1  BEGUN 12-13-2026 09:41:07  ID " + std::to_string(::getpid()) + "-"),
              std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat((folder / Roll).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat((folder / OpenTapesFolder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(Folder::namesIn(folder / OpenTapesFolder).empty());  // no tape's file is left
}

TEST(RollFile, AppendsToAnEarlierRollAndNumbersOn) {
    Folder folder;
    const std::string earlier = "TAPE 7  BEGUN 12-01-2026 08:00:00\n          1.00 \nTOTAL:           $1.00\nEND OF TAPE 7\n";
    folder.write(Roll, earlier);
    RollFile file(folder.held);
    typeTwoTapes(file);
    const std::string after = folder.roll();
    EXPECT_EQ(after.substr(0, earlier.size()), earlier);
    EXPECT_NE(after.find("TAPE 8  BEGUN"), std::string::npos);
    EXPECT_NE(after.find("END OF TAPE 9\n"), std::string::npos);
}

// An open tape is in its own file from its first amount, locked for its run: no other run takes
// it up while it lives, and the next one does once it has ended.
TEST(RollFile, AnOpenTapeIsItsRunsAlone) {
    Folder folder;
    auto other = std::make_unique<RollFile>(folder.held);
    RollKeeper a(*other, Clock);
    a.entry(1.5);
    a.entry(2);
    const std::vector<std::string> names = Folder::namesIn(folder / OpenTapesFolder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(folder.bytesOf(fs::path(OpenTapesFolder) / names[0]),
              "OPEN TAPE  BEGUN 12-13-2026 09:41:07\n          1.50           2.00 ");
    RollFile mine(folder.held);
    EXPECT_TRUE(mine.endedTapes().empty());
    other.reset();  // the run ends without closing it
    const std::vector<std::string> ended = mine.endedTapes();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0] + ".tape", names[0]);
    mine.leaveEndedTape(ended[0], false);
    RollKeeper b(mine, Clock);
    b.entry(3);
    b.finish();
    const auto tapes = readBack(folder);
    ASSERT_EQ(tapes.size(), 2u);
    EXPECT_TRUE(tapes[0].cutShort);
    EXPECT_EQ(tapes[0].entries.size(), 2u);
    EXPECT_EQ(tapes[1].entries, std::vector<std::string>{"          3.00"});
}

// A block left open in the roll (by an older run, or a write that failed) is closed by appending
// before the next block; every byte before stays as it was.
TEST(RollFile, ClosesATornBlockByAppending) {
    struct Case {
        std::string torn, closing;
    };
    const Case cases[] = {
        {"TAPE 1  BEGUN 12-13-2026 09:00:00\n          1.50           2.", "\nNOT TOTALLED\nEND OF TAPE 1, CUT SHORT\n"},
        {"TAPE 1  BEGUN 12-13-2026 09:00:00\n          1.50 \n", "NOT TOTALLED\nEND OF TAPE 1, CUT SHORT\n"},
        {"TAPE 1  BEGUN 12-13-2026 09:00:00\n          1.50 \nTOTAL:           $1.50\n", "END OF TAPE 1, CUT SHORT\n"},
    };
    for (const Case& c : cases) {
        Folder folder;
        folder.write(Roll, c.torn);
        RollFile file(folder.held);
        RollKeeper keeper(file, Clock);
        keeper.entry(9);
        keeper.finish();
        EXPECT_EQ(folder.roll(), c.torn + c.closing + "TAPE 2  BEGUN 12-13-2026 09:41:07\n          9.00 \nNOT TOTALLED\nEND OF TAPE 2\n");
        const auto tapes = readBack(folder);
        ASSERT_EQ(tapes.size(), 2u);
        EXPECT_EQ(tapes[0].entries, std::vector<std::string>{"          1.50"});
        EXPECT_TRUE(tapes[0].cutShort);
    }
}

// Adding a block reads the roll from its end; a long month numbers on all the same.
TEST(RollFile, ALongRollIsTakenFromItsEnd) {
    Folder folder;
    std::string earlier;
    for (int n = 1; n <= 3000; ++n) {
        earlier += rollHeading(n, "12-01-2026 08:00:00", "");
        for (int k = 0; k < 60; ++k) earlier += rollEntry(k) + (k % 5 == 4 ? "\n" : "");
        earlier += rollTotal(1770) + rollPrinted(Date{2026, 12, 1}, std::string(200, 'P')) + rollEnd(n, true);
    }
    // A last block longer than a piece read from the end: many printouts; then junk.
    std::string printed = "TAPE 3001  BEGUN 12-13-2026 09:00:00\n" + rollEntry(1) + "\n" + rollTotal(1);
    for (int i = 0; i < 1000; ++i) printed += rollPrinted(Date{2026, 12, 13}, std::string(100, 'L'));
    printed += "END OF TAPE 3001\n" + std::string(200'000, 'j');
    folder.write(Roll, earlier + printed);
    RollFile file(folder.held);
    RollKeeper keeper(file, Clock);
    keeper.entry(5);
    keeper.finish();
    EXPECT_EQ(folder.roll(), earlier + printed + "\nTAPE 3002  BEGUN 12-13-2026 09:41:07\n          5.00 \nNOT TOTALLED\nEND OF TAPE 3002\n");
}

// While another run holds the roll, a closed tape stays in its file; the next close adds it.
TEST(RollFile, ATapeClosedWhileTheRollIsHeldWaitsInItsFile) {
    Folder folder;
    folder.write(Roll, "");
    const int other = ::open((folder / Roll).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    RollFile file(folder.held);
    RollKeeper keeper(file, Clock);
    keeper.rollWaitMs = 100;
    keeper.entry(1);
    keeper.total(1);
    keeper.left();
    EXPECT_EQ(folder.bytesOf(Roll), "");
    const std::vector<std::string> waiting = Folder::namesIn(folder / OpenTapesFolder);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(folder.bytesOf(fs::path(OpenTapesFolder) / waiting[0]),
              "OPEN TAPE  BEGUN 12-13-2026 09:41:07\n          1.00 \nTOTAL:           $1.00\nEND OF TAPE\n");
    ::close(other);  // the other run lets the roll go
    keeper.entry(2);
    keeper.finish();
    EXPECT_EQ(folder.roll(),
              "TAPE 1  BEGUN 12-13-2026 09:41:07\n          1.00 \nTOTAL:           $1.00\nEND OF TAPE 1\n"
              "TAPE 2  BEGUN 12-13-2026 09:41:07\n          2.00 \nNOT TOTALLED\nEND OF TAPE 2\n");
    EXPECT_TRUE(Folder::namesIn(folder / OpenTapesFolder).empty());
    EXPECT_EQ(keeper.failureNote("calcmain"), "");
}

// Two runs keeping into one folder at once, their keys interleaved: each block whole, in one
// piece, the numbers distinct.
TEST(RollFile, TwoRunsAtOnceNeverMixTheirBlocks) {
    Folder folder;
    RollFile fileA(folder.held), fileB(folder.held);
    RollKeeper a(fileA, Clock), b(fileB, Clock);
    for (int tape = 0; tape < 3; ++tape) {
        for (int k = 1; k <= 7; ++k) {
            a.entry(k);
            b.entry(100 + k);
        }
        b.total(0);
        a.total(0);
        a.printed("A");
        b.left();
        a.left();
    }
    a.finish();
    b.finish();
    EXPECT_EQ(a.failureNote("calcmain"), "");
    EXPECT_EQ(b.failureNote("calcmain"), "");
    const auto tapes = readBack(folder);
    ASSERT_EQ(tapes.size(), 6u);
    std::vector<long> numbers;
    int ofA = 0;
    for (const KeptTape& tape : tapes) {
        numbers.push_back(tape.number);
        ASSERT_EQ(tape.entries.size(), 7u);
        const bool isA = tape.entries[0] == "          1.00";
        ofA += isA;
        for (int k = 1; k <= 7; ++k)
            EXPECT_EQ(tape.entries[static_cast<std::size_t>(k - 1)], formatPicture((isA ? 0 : 100) + k, TapeAmountPicture));
        EXPECT_EQ(tape.labels, isA ? std::vector<std::string>{"A"} : std::vector<std::string>{});
        EXPECT_TRUE(tape.closed);
        EXPECT_FALSE(tape.cutShort);
    }
    EXPECT_EQ(ofA, 3);
    EXPECT_EQ(numbers, (std::vector<long>{1, 2, 3, 4, 5, 6}));
}

// An ending signal closes the run's tape as it stands before the process ends: in its own file,
// and then in the roll when the roll comes free within a short while; otherwise the next run adds
// it. Either way it is closed, not cut short.
TEST(RollFile, AnEndingSignalClosesTheTape) {
    // Left to the next run: a roll held by another run, a roll whose last block is torn (closed
    // first by the next run), another run's let-go tape waiting (it may be the roll's last block).
    enum class Then { Added, RollHeld, TornRoll, OtherWaiting };
    struct Case {
        int sig;
        Then then;
    };
    const Case cases[] = {{SIGTERM, Then::Added},    {SIGHUP, Then::Added},       {SIGINT, Then::Added},
                          {SIGQUIT, Then::Added},    {SIGTERM, Then::RollHeld}, {SIGTERM, Then::TornRoll},
                          {SIGTERM, Then::OtherWaiting}};
    const std::string closedBlock = "TAPE 4  BEGUN 12-13-2026 08:00:00\n          1.00 \nEND OF TAPE 4\nnote";
    const std::string tornBlock = "TAPE 4  BEGUN 12-13-2026 08:00:00\n          1.00 ";
    const std::string waiting = "OPEN TAPE  BEGUN 12-13-2026 08:30:00\n          2.00 \nNOT TOTALLED\nEND OF TAPE\n";
    for (const Case& c : cases) {
        const std::string earlier = c.then == Then::TornRoll ? tornBlock : closedBlock;
        Folder folder;
        folder.write(Roll, earlier);
        const int other = ::open((folder / Roll).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        if (c.then == Then::RollHeld) {
            ASSERT_EQ(::flock(other, LOCK_EX), 0);
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            holdEndingSignals();
            RollFile file(folder.held);
            RollKeeper keeper(file, Clock);
            keeper.rollWaitMs = 0;
            for (int k = 1; k <= 7; ++k) keeper.entry(k);
            // Another run's tape, let go after this run's began.
            if (c.then == Then::OtherWaiting) folder.write(fs::path(OpenTapesFolder) / "1-1-1.tape", waiting);
            ::raise(c.sig);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.sig;
        EXPECT_EQ(WTERMSIG(status), c.sig);
        ::close(other);
        const std::string closed = "          6.00           7.00 \nNOT TOTALLED\nEND OF TAPE";
        const std::vector<std::string> left = Folder::namesIn(folder / OpenTapesFolder);
        if (c.then == Then::Added) {
            EXPECT_TRUE(left.empty()) << c.sig;
        } else {
            // Closed in its own file as it stood; the roll untouched.
            ASSERT_EQ(left.size(), c.then == Then::OtherWaiting ? 2u : 1u);
            for (const std::string& name : left) {
                const std::string kept = folder.bytesOf(fs::path(OpenTapesFolder) / name);
                if (name != "1-1-1.tape") {
                    EXPECT_EQ(kept.substr(kept.size() - closed.size() - 1), closed + "\n");
                }
            }
            EXPECT_EQ(folder.bytesOf(Roll), earlier);
            RollFile file(folder.held);
            RollKeeper next(file, Clock);
            next.entry(8);
            next.finish();
            EXPECT_TRUE(Folder::namesIn(folder / OpenTapesFolder).empty());
        }
        const std::string roll = folder.roll();
        EXPECT_EQ(roll.substr(0, earlier.size()), earlier);
        EXPECT_NE(roll.find(closed + (c.then == Then::OtherWaiting ? " 6\n" : " 5\n")), std::string::npos) << roll;
        const auto tapes = readBack(folder);
        const KeptTape& ours = tapes[c.then == Then::OtherWaiting ? 2 : 1];
        EXPECT_EQ(ours.entries.size(), 7u);
        EXPECT_TRUE(ours.closed);
        EXPECT_FALSE(ours.cutShort);
        EXPECT_TRUE(ours.total.empty());
        EXPECT_EQ(tapes[0].cutShort, c.then == Then::TornRoll);
    }
}

TEST(RollFile, RefusesALinkAFifoAndAFolderInPlaceOfTheRoll) {
    Folder folder;
    folder.write("target", "mine\n");
    fs::create_symlink(folder / "target", folder / Roll);
    RollFile file(folder.held);
    EXPECT_EQ(file.takeRoll(2026, 12, 0), RollStore::Take::Failed);
    EXPECT_EQ(folder.bytesOf("target"), "mine\n");
    EXPECT_NE(file.where().find(Roll), std::string::npos);
    EXPECT_EQ(readRollPieces(folder.held, 2026, 12, [](std::string_view) {}).refusal, RollRefusal::Link);

    Folder fifoFolder;
    ASSERT_EQ(::mkfifo((fifoFolder / Roll).c_str(), 0600), 0);
    RollFile fifo(fifoFolder.held);
    EXPECT_EQ(fifo.takeRoll(2026, 12, 0), RollStore::Take::Failed);  // and no wait for a reader
    EXPECT_EQ(readRollPieces(fifoFolder.held, 2026, 12, [](std::string_view) {}).refusal, RollRefusal::NotRegular);

    Folder dirFolder;
    fs::create_directory(dirFolder / Roll);
    RollFile dir(dirFolder.held);
    EXPECT_EQ(dir.takeRoll(2026, 12, 0), RollStore::Take::Failed);
    EXPECT_EQ(readRollPieces(dirFolder.held, 2026, 12, [](std::string_view) {}).refusal, RollRefusal::NotRegular);

    Folder none;
    EXPECT_EQ(readRollPieces(none.held, 2026, 12, [](std::string_view) {}).refusal, RollRefusal::Missing);
}

ssize_t noRoom(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}

TEST(RollFile, AFullDiskIsSaidOnceWithTheFile) {
    Folder folder;
    RollFile file(folder.held);
    ReplacedCalls failing;
    failing.calls().write = noRoom;
    RollKeeper keeper(file, Clock);
    for (int k = 1; k <= 7; ++k) keeper.entry(k);
    keeper.total(28);
    keeper.printed("x");
    keeper.left();
    keeper.entry(1);
    keeper.finish();
    const std::string note = keeper.failureNote("calcmain");
    EXPECT_EQ(note.substr(0, 46), "calcmain: the tape roll could not be kept in " + folder.path().string().substr(0, 1));
    EXPECT_NE(note.find(std::string(OpenTapesFolder) + "/"), std::string::npos) << note;
    EXPECT_NE(note.find(": No space left on device\n"), std::string::npos) << note;
}

TEST(RollFile, AMissingFolderFails) {
    HeldFolder missing("/nonexistent/folder");
    RollFile file(missing);
    RollKeeper keeper(file, Clock);
    keeper.entry(1);
    keeper.finish();
    EXPECT_EQ(keeper.failureNote("calcmain"),
              "calcmain: the tape roll could not be kept in /nonexistent/folder/open-tapes: " + std::string(std::strerror(ENOENT)) + "\n");
    EXPECT_EQ(readRollPieces(missing, 2026, 12, [](std::string_view) {}).refusal, RollRefusal::Missing);
}

}  // namespace
}  // namespace calc
