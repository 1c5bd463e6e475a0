#include "platform/folder_port.hpp"
#include "testsupport/failing_calls.hpp"
#include "testsupport/temp_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <signal.h>
#include <cstdio>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.hpp"

namespace calc {
namespace {

namespace fs = std::filesystem;

const std::string Tape = "Groceries\r\n\r\n          1.50\r\n\r\nTOTAL:          $1.50\r\n";

// A fresh folder, removed afterwards, and what it holds.
struct Folder : TempFolder {
    Folder() : TempFolder("folder_port_test", "/tmp") {}
};

// Puts the system's calls back at the end of a test that faked some.
using FakeCalls = ReplacedCalls;

// A folder port on a folder held from now on.
struct HeldPort {
    explicit HeldPort(const fs::path& path) : folder(path), port(folder) {}
    HeldFolder folder;
    FolderPort port;
};

// One whole printout through the port: the code of its start, or else of its end.
int print(FolderPort& port, const std::string& bytes) {
    if (const int code = port.beginPrintout(); code != 0) return code;
    for (const char c : bytes)
        if (const int code = port.send(static_cast<std::uint8_t>(c)); code != 0) return code;
    return port.endPrintout();
}

TEST(FolderPort, FilesEachPrintoutWholeUnderTheNumberAfterTheHighest) {
    Folder folder;
    HeldPort held(folder.path());
    FolderPort& port = held.port;
    const mode_t before = ::umask(027);
    EXPECT_EQ(print(port, Tape), 0);
    EXPECT_EQ(print(port, "SECOND\r\n"), 0);
    ::umask(before);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"printout-1.txt", "printout-2.txt"}));
    EXPECT_EQ(folder.bytesOf("printout-1.txt"), Tape);
    EXPECT_EQ(folder.bytesOf("printout-2.txt"), "SECOND\r\n");
    EXPECT_EQ(fs::status(folder.path() / "printout-1.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(port.filed(), 2);

    // A gap left by a removed printout is not filled: the numbers follow the order printed.
    fs::remove(folder.path() / "printout-1.txt");
    EXPECT_EQ(print(port, "THIRD\r\n"), 0);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"printout-2.txt", "printout-3.txt"}));
    EXPECT_EQ(folder.bytesOf("printout-3.txt"), "THIRD\r\n");
}

// A run's first printout goes after the highest number in the folder, whatever the gaps below;
// later ones go on from there, passing by any number another run took meanwhile. Names that only
// look like printouts' do not count.
TEST(FolderPort, NumbersGoOnFromTheHighestAndPassByOnesTakenMeanwhile) {
    Folder folder;
    for (const char* name : {"printout-3.txt", "printout-17.txt", "printout-017x.txt", "printout-0170.txt",
                             "printout-99999999999999999999.txt", "printout-.txt", "notes-40.txt"})
        std::ofstream(folder.path() / name, std::ios::binary) << "EARLIER";
    HeldPort held(folder.path());
    EXPECT_EQ(print(held.port, Tape), 0);
    EXPECT_EQ(folder.bytesOf("printout-18.txt"), Tape);
    std::ofstream(folder.path() / "printout-19.txt", std::ios::binary) << "ANOTHER RUN";
    fs::create_symlink(folder.path() / "absent", folder.path() / "printout-20.txt");
    EXPECT_EQ(print(held.port, "SECOND\r\n"), 0);
    EXPECT_EQ(folder.bytesOf("printout-21.txt"), "SECOND\r\n");
    EXPECT_EQ(folder.bytesOf("printout-19.txt"), "ANOTHER RUN");
    EXPECT_FALSE(fs::exists(folder.path() / "absent"));
    // A second run starts after the highest again.
    HeldPort second(folder.path());
    EXPECT_EQ(print(second.port, "THIRD\r\n"), 0);
    EXPECT_EQ(folder.bytesOf("printout-22.txt"), "THIRD\r\n");
}

// An earlier file and a planted link keep their names, contents and targets.
TEST(FolderPort, NeverReplacesNorFollowsWhatHoldsAName) {
    Folder folder;
    Folder elsewhere;
    std::ofstream(elsewhere.path() / "victim", std::ios::binary) << "VICTIM";
    fs::create_symlink(elsewhere.path() / "victim", folder.path() / "printout-1.txt");
    fs::create_symlink(elsewhere.path() / "absent", folder.path() / "printout-2.txt");
    std::ofstream(folder.path() / "printout-3.txt", std::ios::binary) << "EARLIER";
    HeldPort held(folder.path());
    EXPECT_EQ(print(held.port, Tape), 0);
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"printout-1.txt", "printout-2.txt", "printout-3.txt", "printout-4.txt"}));
    EXPECT_EQ(folder.bytesOf("printout-4.txt"), Tape);
    EXPECT_EQ(folder.bytesOf("printout-3.txt"), "EARLIER");
    EXPECT_EQ(elsewhere.bytesOf("victim"), "VICTIM");
    EXPECT_FALSE(fs::exists(elsewhere.path() / "absent"));
    EXPECT_EQ(fs::read_symlink(folder.path() / "printout-1.txt"), elsewhere.path() / "victim");
}

TEST(FolderPort, AFolderThatCannotTakeAPrintoutIsNotReady) {
    Folder folder;
    std::ofstream(folder.path() / "file", std::ios::binary) << "x";
    for (const fs::path& path : {folder.path() / "missing", folder.path() / "file", folder.path() / "missing" / "below",
                                 folder.path() / "file" / "below"}) {
        HeldPort held(path);
        EXPECT_EQ(print(held.port, Tape), 24) << path;
        EXPECT_EQ(held.port.filed(), 0);
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"file"});
}

TEST(FolderPort, AFolderThatMayNotBeWrittenIsNotReady) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder; the run as a normal user checks this";
    Folder folder;
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
    HeldPort held(folder.path());
    EXPECT_EQ(print(held.port, Tape), 24);
}

// The ways a printout is filed, as the file system allows: an unnamed file linked to its name; a
// hidden temporary renamed to it, where unnamed files or links are refused; the name itself,
// where a rename that replaces nothing is refused too.
enum Way { Unnamed = 1, NoUnnamedFiles = 2, NoLinks = 4, NoRenameNoReplace = 8 };
constexpr int AllWays = Unnamed | NoUnnamedFiles | NoLinks | NoRenameNoReplace;

// What the file system of the test refuses, read by the stand-ins below.
int refusing = Unnamed;

int openatAsTheFileSystem(int folder, const char* name, int flags, mode_t mode) {
    if ((refusing & (NoUnnamedFiles | NoRenameNoReplace)) != 0 && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::openat(folder, name, flags, mode);
}
int linkatAsTheFileSystem(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if ((refusing & NoLinks) != 0) {
        errno = EPERM;
        return -1;
    }
    return ::linkat(fromFolder, from, toFolder, to, flags);
}
int renameat2AsTheFileSystem(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    if ((refusing & NoRenameNoReplace) != 0 && (flags & RENAME_NOREPLACE) != 0) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}

// The calls of a file system that refuses what way says.
void fileSystemRefusing(int way) {
    refusing = way;
    systemCalls().openat = openatAsTheFileSystem;
    systemCalls().linkat = linkatAsTheFileSystem;
    systemCalls().renameat2 = renameat2AsTheFileSystem;
}

const char* wayName(int way) {
    switch (way) {
        case Unnamed: return "an unnamed file";
        case NoUnnamedFiles: return "no unnamed files";
        case NoLinks: return "no links";
        default: return "no rename that replaces nothing";
    }
}

// The file calls that fail, one at a time, the ways they are met in, and the code the printout
// then ends with.
struct Fault {
    const char* what;
    int ways;
    void (*install)();
    int code;
};

const std::vector<Fault>& faults() {
    static const std::vector<Fault> all = {
        {"write: disk full", AllWays, [] { systemCalls().write = [](int, const void*, std::size_t) -> ssize_t { errno = ENOSPC; return -1; }; }, 27},
        {"write: quota", AllWays, [] { systemCalls().write = [](int, const void*, std::size_t) -> ssize_t { errno = EDQUOT; return -1; }; }, 27},
        {"write: takes nothing", AllWays, [] { systemCalls().write = [](int, const void*, std::size_t) -> ssize_t { return 0; }; }, 27},
        {"write: half, then disk full", AllWays,
         [] {
             systemCalls().write = [](int fd, const void* b, std::size_t n) -> ssize_t {
                 if (n > 5) return ::write(fd, b, n / 2);
                 errno = ENOSPC;
                 return -1;
             };
         },
         27},
        {"fsync: input/output", AllWays, [] { systemCalls().fsync = [](int) { errno = EIO; return -1; }; }, 57},
        {"open: no room for a file", AllWays,
         [] { systemCalls().openat = [](int, const char*, int, mode_t) { errno = ENOSPC; return -1; }; }, 27},
        {"link: may not", Unnamed,
         [] { systemCalls().linkat = [](int, const char*, int, const char*, int) { errno = EACCES; return -1; }; }, 24},
        {"rename: input/output", NoUnnamedFiles | NoLinks,
         [] { systemCalls().renameat2 = [](int, const char*, int, const char*, unsigned) { errno = EIO; return -1; }; }, 57},
        {"the folder's fsync: input/output", AllWays,
         [] {
             systemCalls().fsync = [](int fd) {
                 struct stat st{};
                 if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
                     errno = EIO;
                     return -1;
                 }
                 return ::fsync(fd);
             };
         },
         57},
    };
    return all;
}

// Each fault, in each way it is met, gives its code and leaves nothing in the folder: nothing
// partial under a printout's name, no temporary. Once the fault is gone, the same tape prints
// whole as printout-1.txt.
TEST(FolderPort, AFailedPrintoutLeavesNothingAndPrintsOnceTheCauseIsGone) {
    for (const int way : {Unnamed, NoUnnamedFiles, NoLinks, NoRenameNoReplace}) {
        for (const Fault& fault : faults()) {
            if ((fault.ways & way) == 0) continue;
            const std::string what = std::string(fault.what) + ", " + wayName(way);
            Folder folder;
            HeldPort held(folder.path());
            FakeCalls restore;
            fileSystemRefusing(way);
            fault.install();
            EXPECT_EQ(print(held.port, Tape), fault.code) << what;
            EXPECT_EQ(folder.names(), std::vector<std::string>{}) << what;
            EXPECT_EQ(held.port.filed(), 0);
            systemCalls() = realSystemCalls();
            fileSystemRefusing(way);
            EXPECT_EQ(print(held.port, Tape), 0) << what;
            EXPECT_EQ(folder.names(), std::vector<std::string>{"printout-1.txt"}) << what;
            EXPECT_EQ(folder.bytesOf("printout-1.txt"), Tape) << what;
            EXPECT_EQ(held.port.filed(), 1);
        }
    }
}

// Where unnamed files or links are refused, and where even a rename that replaces nothing is:
// whole printouts under their names, numbered on, no temporary left, and neither a planted link
// at the temporary's name nor one at a printout's name written through.
TEST(FolderPort, EachWayFilesWholePrintoutsAndNeverWritesThroughALink) {
    for (const int way : {NoUnnamedFiles, NoLinks, NoRenameNoReplace}) {
        Folder folder;
        Folder elsewhere;
        FakeCalls restore;
        fileSystemRefusing(way);
        const std::string planted = ".printout-" + std::to_string(::getpid()) + ".0.tmp";
        fs::create_symlink(elsewhere.path() / "target", folder.path() / planted);
        fs::create_symlink(elsewhere.path() / "second", folder.path() / "printout-2.txt");
        std::ofstream(folder.path() / "printout-1.txt", std::ios::binary) << "EARLIER";
        HeldPort held(folder.path());
        EXPECT_EQ(print(held.port, Tape), 0) << wayName(way);
        EXPECT_EQ(print(held.port, "SECOND\r\n"), 0) << wayName(way);
        EXPECT_EQ(folder.names(), (std::vector<std::string>{planted, "printout-1.txt", "printout-2.txt",
                                                            "printout-3.txt", "printout-4.txt"}))
                << wayName(way);
        EXPECT_EQ(folder.bytesOf("printout-3.txt"), Tape) << wayName(way);
        EXPECT_EQ(folder.bytesOf("printout-4.txt"), "SECOND\r\n") << wayName(way);
        EXPECT_EQ(folder.bytesOf("printout-1.txt"), "EARLIER") << wayName(way);
        EXPECT_TRUE(elsewhere.names().empty()) << wayName(way);
    }
}

// In the last way a write that fails leaves no file under the name it was written to.
TEST(FolderPort, AFailedWriteUnderThePrintoutsOwnNameLeavesNoFile) {
    Folder folder;
    HeldPort held(folder.path());
    FakeCalls restore;
    fileSystemRefusing(NoRenameNoReplace);
    systemCalls().write = [](int fd, const void* b, std::size_t n) -> ssize_t {
        if (n > 5) return ::write(fd, b, n / 2);
        errno = EIO;
        return -1;
    };
    EXPECT_EQ(print(held.port, Tape), 57);
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

// A child that ends at once: its process number is one no live run has.
pid_t endedRun() {
    const pid_t child = ::fork();
    if (child == 0) _exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// SIGTERM while a printout is being written, where unnamed files are refused and where even a
// rename that replaces nothing is: the process ends by it, and neither the hidden temporary nor
// a partial printout under its name is left, though the folder's path was renamed meanwhile.
TEST(FolderPort, AnEndingSignalWhileWritingLeavesNothing) {
    for (const int way : {NoUnnamedFiles, NoRenameNoReplace}) {
        Folder top;
        const fs::path named = top.path() / "out";
        fs::create_directory(named);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(SIGTERM, SIG_DFL);
            HeldPort held(named);
            fs::rename(named, top.path() / "moved");
            fileSystemRefusing(way);
            systemCalls().fsync = [](int fd) {
                ::raise(SIGTERM);
                return ::fsync(fd);
            };
            print(held.port, Tape);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << wayName(way);
        EXPECT_TRUE(fs::is_empty(top.path() / "moved")) << wayName(way);
    }
}

// The hidden temporary a killed run left goes at the next run's first printout; one that a live
// run holds stays, as does one of a name that is not a temporary of the printouts'.
TEST(FolderPort, ATemporaryAKilledRunLeftGoesAndALiveRunsStays) {
    Folder folder;
    const std::string left = ".printout-" + std::to_string(endedRun()) + ".0.tmp";
    std::ofstream(folder.path() / left, std::ios::binary) << "PART";
    // A live run: a child that holds its temporary locked while it lives.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t live = ::fork();
    if (live == 0) {
        const std::string name = folder.path().string() + "/.printout-" + std::to_string(::getpid()) + ".0.tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1) _exit(1);
        ::pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const std::string held = ".printout-" + std::to_string(live) + ".0.tmp";
    std::ofstream(folder.path() / ".printout-notes.tmp", std::ios::binary) << "MINE";
    HeldPort port(folder.path());
    EXPECT_EQ(print(port.port, Tape), 0);
    ::kill(live, SIGKILL);
    int status = 0;
    ::waitpid(live, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    std::vector<std::string> stay{".printout-notes.tmp", held, "printout-1.txt"};
    std::sort(stay.begin(), stay.end());
    EXPECT_EQ(folder.names(), stay);
    EXPECT_EQ(folder.bytesOf("printout-1.txt"), Tape);
}

// The folder's condition as its calls report it, before anything is written: the code the
// printout then starts with, and nothing filed.
TEST(FolderPort, TheFoldersConditionIsThePrintersCondition) {
    struct Condition {
        const char* what;
        void (*install)();
        int code;
    };
    const Condition conditions[] = {
        {"may not be written", [] { systemCalls().faccessat = [](int, const char*, int, int) { errno = EACCES; return -1; }; }, 24},
        {"read-only",
         [] {
             systemCalls().fstatvfs = [](int fd, struct statvfs* room) {
                 const int r = ::fstatvfs(fd, room);
                 room->f_flag |= ST_RDONLY;
                 return r;
             };
         },
         24},
        {"no block left",
         [] {
             systemCalls().fstatvfs = [](int fd, struct statvfs* room) {
                 const int r = ::fstatvfs(fd, room);
                 room->f_bavail = 0;
                 return r;
             };
         },
         27},
        {"no file left",
         [] {
             systemCalls().fstatvfs = [](int fd, struct statvfs* room) {
                 const int r = ::fstatvfs(fd, room);
                 room->f_files = 100;
                 room->f_favail = 0;
                 return r;
             };
         },
         27},
        {"its room unknown", [] { systemCalls().fstatvfs = [](int, struct statvfs*) { errno = ENOSYS; return -1; }; }, 0},
    };
    for (const Condition& condition : conditions) {
        Folder folder;
        HeldPort held(folder.path());
        FakeCalls restore;
        condition.install();
        EXPECT_EQ(print(held.port, Tape), condition.code) << condition.what;
        EXPECT_EQ(folder.names().size(), condition.code == 0 ? 1u : 0u) << condition.what;
    }
}

// A temporary that cannot be locked is not known to be left over: it stays.
TEST(FolderPort, ATemporaryThatCannotBeLockedStays) {
    Folder folder;
    const std::string left = ".printout-" + std::to_string(endedRun()) + ".0.tmp";
    std::ofstream(folder.path() / left, std::ios::binary) << "PART";
    FakeCalls restore;
    systemCalls().flock = [](int, int) { errno = ENOLCK; return -1; };
    HeldPort held(folder.path());
    EXPECT_EQ(print(held.port, Tape), 0);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{left, "printout-1.txt"}));
}

// Where temporaries are made, one that a run killed meanwhile left goes at the next printout.
TEST(FolderPort, WhereTemporariesAreMadeOneLeftMeanwhileGoesAtTheNextPrintout) {
    Folder folder;
    FakeCalls restore;
    fileSystemRefusing(NoUnnamedFiles);
    HeldPort held(folder.path());
    EXPECT_EQ(print(held.port, Tape), 0);
    const std::string left = ".printout-" + std::to_string(endedRun()) + ".3.tmp";
    std::ofstream(folder.path() / left, std::ios::binary) << "PART";
    EXPECT_EQ(print(held.port, Tape), 0);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"printout-1.txt", "printout-2.txt"}));
}

// The folder is the one held from the start: renamed and replaced by a link to another, it
// still takes the printouts, and the note names where it is now.
TEST(FolderPort, RenamingOrReplacingTheFolderChangesNothing) {
    Folder top;
    const fs::path named = top.path() / "out";
    fs::create_directory(named);
    fs::create_directory(top.path() / "theirs");
    HeldPort held(named);
    EXPECT_EQ(print(held.port, Tape), 0);
    fs::rename(named, top.path() / "moved");
    fs::create_directory_symlink(top.path() / "theirs", named);
    EXPECT_EQ(print(held.port, "SECOND\r\n"), 0);
    EXPECT_TRUE(fs::is_empty(top.path() / "theirs"));
    EXPECT_EQ(top.bytesOf("moved/printout-2.txt"), "SECOND\r\n");
    EXPECT_EQ(filedNote("calcmain", held.port), "calcmain: 2 printouts filed in " + (top.path() / "moved").string() + "\n");
}

// A folder missing when the program starts is held from its first printout on.
TEST(FolderPort, AFolderMissingAtTheStartIsHeldFromItsFirstPrintout) {
    Folder top;
    const fs::path named = top.path() / "later";
    HeldPort held(named);
    EXPECT_EQ(print(held.port, Tape), 24);
    fs::create_directory(named);
    EXPECT_EQ(print(held.port, Tape), 0);
    fs::rename(named, top.path() / "moved");
    EXPECT_EQ(print(held.port, Tape), 0);
    EXPECT_EQ(top.bytesOf("moved/printout-2.txt"), Tape);
}

// The program hears of each printout filed as soon as it is on disk, and of no other.
TEST(FolderPort, TellsOfEachPrintoutFiledAndOfNoneThatFailed) {
    Folder folder;
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    HeldPort held(out);
    FolderPort& port = held.port;
    std::vector<long> told;
    port.onFiled([&] { told.push_back(port.filed()); });
    EXPECT_EQ(print(port, Tape), 0);
    EXPECT_EQ(print(port, Tape), 0);
    EXPECT_EQ(told, (std::vector<long>{1, 2}));
    // The folder goes while a printout is being made: nothing is filed and nothing told.
    EXPECT_EQ(port.beginPrintout(), 0);
    port.send('x');
    fs::remove_all(out);
    EXPECT_EQ(port.endPrintout(), 24);
    EXPECT_EQ(told, (std::vector<long>{1, 2}));
}

TEST(FolderPort, TheNoteSaysHowManyWereFiledAndWhereWithoutControlBytes) {
    Folder folder;
    const fs::path odd = folder.path() / "a\x1b[2Jb";
    fs::create_directory(odd);
    HeldPort held(odd);
    FolderPort& port = held.port;
    EXPECT_EQ(filedNote("calcmain", port), "");
    EXPECT_EQ(print(port, Tape), 0);
    EXPECT_EQ(filedNote("calcmain", port), "calcmain: 1 printout filed in " + folder.path().string() + "/a\\x1b[2Jb\n");
    EXPECT_EQ(print(port, Tape), 0);
    EXPECT_EQ(filedNote("calcmain", port), "calcmain: 2 printouts filed in " + folder.path().string() + "/a\\x1b[2Jb\n");
}

}  // namespace
}  // namespace calc
