#include "platform/roll_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desk/roll_format.hpp"
#include "desk/tape_roll.hpp"
#include "testsupport/failing_calls.hpp"
#include "testsupport/memory_roll.hpp"
#include "testsupport/temp_folder.hpp"

namespace calc {
namespace {

namespace fs = std::filesystem;

const std::string Roll = "tapes-2026-12.txt";

// A fresh folder, removed afterwards.
struct Folder : TempFolder {
    Folder() : TempFolder("roll_file_test", "/tmp") {}
};

// Two tapes through the keeper onto the disk.
void typeTwoTapes(RollSink& sink) {
    SetClock clock;
    RollKeeper keeper(sink, clock);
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
    RollFile file(folder.path());
    typeTwoTapes(file);
    ::umask(before);
    EXPECT_EQ(folder.bytesOf(Roll),
              "TAPE 1  BEGUN 12-13-2026 09:41:07\n"
              "          1.50          25.00 \n"
              "TOTAL:          $26.50\n"
              "PRINTED: Groceries\n"
              "END OF TAPE 1\n"
              "TAPE 2  BEGUN 12-13-2026 09:41:07\n"
              "         -3.00 \n"
              "NOT TOTALLED\n"
              "END OF TAPE 2\n");
    struct stat st{};
    ASSERT_EQ(::stat((folder / Roll).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(RollFile, AppendsToAnEarlierRollAndNumbersOn) {
    Folder folder;
    const std::string earlier = "TAPE 7  BEGUN 12-01-2026 08:00:00\n          1.00 \nTOTAL:           $1.00\nEND OF TAPE 7\n";
    folder.write(Roll, earlier);
    RollFile file(folder.path());
    EXPECT_EQ(file.take(2026, 12, false), 8);
    file.letGo();
    typeTwoTapes(file);
    const std::string after = folder.bytesOf(Roll);
    EXPECT_EQ(after.substr(0, earlier.size()), earlier);
    EXPECT_NE(after.find("TAPE 8  BEGUN"), std::string::npos);
    EXPECT_NE(after.find("END OF TAPE 9\n"), std::string::npos);
}

// A block cut short by a crash is closed by appending; every byte before stays as it was.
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
        RollFile file(folder.path());
        EXPECT_EQ(file.take(2026, 12, false), 2);
        file.letGo();
        EXPECT_EQ(folder.bytesOf(Roll), c.torn + c.closing);
        std::vector<KeptTape> tapes;
        ASSERT_EQ(readRoll(folder.path(), 2026, 12, tapes), 0);
        ASSERT_EQ(tapes.size(), 1u);
        EXPECT_EQ(tapes[0].entries, std::vector<std::string>{"          1.50"});
        EXPECT_TRUE(tapes[0].cutShort);
    }
}

// Taking the roll reads only its last block; a long month numbers on and is closed all the same.
TEST(RollFile, ALongRollIsTakenFromItsEnd) {
    Folder folder;
    std::string earlier;
    for (int n = 1; n <= 3000; ++n) {
        earlier += rollHeading(n, Date{2026, 12, 1}, TimeOfDay{8, 0, 0});
        for (int k = 0; k < 60; ++k) earlier += rollEntry(k) + (k % 5 == 4 ? "\n" : "");
        earlier += rollTotal(1770) + rollPrinted(std::string(200, 'P')) + rollEnd(n, true);
    }
    const std::string torn = "TAPE 3001  BEGUN 12-13-2026 09:00:00\n" + rollEntry(5) + rollEntry(6).substr(0, 3);
    folder.write(Roll, earlier + torn);
    RollFile file(folder.path());
    EXPECT_EQ(file.take(2026, 12, false), 3002);
    file.letGo();
    EXPECT_EQ(folder.bytesOf(Roll), earlier + torn + "\nNOT TOTALLED\nEND OF TAPE 3001, CUT SHORT\n");

    // A last block longer than a piece read from the end: many printouts.
    std::string printed = "TAPE 9  BEGUN 12-13-2026 09:00:00\n" + rollEntry(1) + "\n" + rollTotal(1);
    for (int i = 0; i < 400; ++i) printed += rollPrinted(std::string(100, 'L'));
    Folder other;
    other.write(Roll, earlier + printed);
    RollFile second(other.path());
    EXPECT_EQ(second.take(2026, 12, false), 10);
    second.letGo();
    EXPECT_EQ(other.bytesOf(Roll), earlier + printed + "END OF TAPE 9, CUT SHORT\n");
}

// While another run holds the roll its open block is its own: nothing is written, the roll is busy.
TEST(RollFile, LeavesTheOpenBlockOfALiveRunAlone) {
    Folder folder;
    const std::string open = "TAPE 1  BEGUN 12-13-2026 09:00:00\n          1.50 ";
    folder.write(Roll, open);
    const int other = ::open((folder / Roll).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    RollFile file(folder.path());
    file.waitMs = 100;
    EXPECT_EQ(file.take(2026, 12, false), RollSink::Busy);
    EXPECT_EQ(file.take(2026, 12, true), RollSink::Busy);
    EXPECT_EQ(folder.bytesOf(Roll), open);
    ::close(other);  // the other run ends
    EXPECT_EQ(file.take(2026, 12, false), 2);
}

// Two runs keeping into one folder at once, their keys interleaved: each block whole, in one
// piece, the numbers distinct.
TEST(RollFile, TwoRunsAtOnceNeverMixTheirBlocks) {
    Folder folder;
    RollFile fileA(folder.path()), fileB(folder.path());
    fileA.waitMs = fileB.waitMs = 200;
    SetClock clock;
    RollKeeper a(fileA, clock), b(fileB, clock);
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
    std::vector<KeptTape> tapes;
    ASSERT_EQ(readRoll(folder.path(), 2026, 12, tapes), 0);
    ASSERT_EQ(tapes.size(), 6u);
    std::vector<long> numbers;
    int ofA = 0;
    for (const KeptTape& tape : tapes) {
        numbers.push_back(tape.number);
        ASSERT_EQ(tape.entries.size(), 7u);
        const bool isA = tape.entries[0] == "          1.00";
        ofA += isA;
        for (int k = 1; k <= 7; ++k)
            EXPECT_EQ(tape.entries[static_cast<std::size_t>(k - 1)], formatPicture((isA ? 0 : 100) + k, RollEntryPicture));
        EXPECT_EQ(tape.labels, isA ? std::vector<std::string>{"A"} : std::vector<std::string>{});
        EXPECT_TRUE(tape.closed);
        EXPECT_FALSE(tape.cutShort);
    }
    EXPECT_EQ(ofA, 3);
    EXPECT_EQ(numbers, (std::vector<long>{1, 2, 3, 4, 5, 6}));
}

TEST(RollFile, RefusesALinkAFifoAndAFolderInPlaceOfTheRoll) {
    Folder folder;
    folder.write("target", "mine\n");
    fs::create_symlink(folder / "target", folder / Roll);
    RollFile file(folder.path());
    EXPECT_EQ(file.take(2026, 12, false), RollSink::Failed);
    EXPECT_EQ(folder.bytesOf("target"), "mine\n");
    EXPECT_NE(file.where().find(Roll), std::string::npos);

    Folder fifoFolder;
    ASSERT_EQ(::mkfifo((fifoFolder / Roll).c_str(), 0600), 0);
    RollFile fifo(fifoFolder.path());
    EXPECT_EQ(fifo.take(2026, 12, false), RollSink::Failed);  // and no wait for a reader
    std::vector<KeptTape> tapes;
    EXPECT_EQ(readRoll(fifoFolder.path(), 2026, 12, tapes), ENOENT);

    Folder dirFolder;
    fs::create_directory(dirFolder / Roll);
    RollFile dir(dirFolder.path());
    EXPECT_EQ(dir.take(2026, 12, false), RollSink::Failed);
}

ssize_t noRoom(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}

TEST(RollFile, AFullDiskIsSaidOnceWithTheRoll) {
    Folder folder;
    RollFile file(folder.path());
    ReplacedCalls failing;
    failing.calls().write = noRoom;
    SetClock clock;
    RollKeeper keeper(file, clock);
    for (int k = 1; k <= 7; ++k) keeper.entry(k);
    keeper.total(28);
    keeper.printed("x");
    keeper.left();
    keeper.entry(1);
    keeper.finish();
    const std::string note = keeper.failureNote("calcmain");
    EXPECT_EQ(note, "calcmain: the tape roll could not be kept in " + (folder / Roll).string() +
                        ": No space left on device\n");
}

TEST(RollFile, AMissingFolderFails) {
    RollFile file("/nonexistent/folder");
    EXPECT_EQ(file.take(2026, 12, false), RollSink::Failed);
    EXPECT_EQ(file.failure(), std::string(std::strerror(ENOENT)));
    std::vector<KeptTape> tapes;
    EXPECT_EQ(readRoll("/nonexistent/folder", 2026, 12, tapes), ENOENT);
}

}  // namespace
}  // namespace calc
