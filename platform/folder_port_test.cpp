#include "platform/folder_port.hpp"
#include "testsupport/failing_calls.hpp"
#include "testsupport/temp_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// One whole printout through the port: the code of its start, or else of its end.
int print(FolderPort& port, const std::string& bytes) {
    if (const int code = port.beginPrintout(); code != 0) return code;
    for (const char c : bytes)
        if (const int code = port.send(static_cast<std::uint8_t>(c)); code != 0) return code;
    return port.endPrintout();
}

TEST(FolderPort, FilesEachPrintoutWholeUnderTheFirstFreeNumber) {
    Folder folder;
    FolderPort port(folder.path());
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

    // A gap left by a removed printout is the first free number.
    fs::remove(folder.path() / "printout-1.txt");
    EXPECT_EQ(print(port, "THIRD\r\n"), 0);
    EXPECT_EQ(folder.bytesOf("printout-1.txt"), "THIRD\r\n");
}

// An earlier file and a planted link keep their names, contents and targets.
TEST(FolderPort, NeverReplacesNorFollowsWhatHoldsAName) {
    Folder folder;
    Folder elsewhere;
    std::ofstream(elsewhere.path() / "victim", std::ios::binary) << "VICTIM";
    fs::create_symlink(elsewhere.path() / "victim", folder.path() / "printout-1.txt");
    fs::create_symlink(elsewhere.path() / "absent", folder.path() / "printout-2.txt");
    std::ofstream(folder.path() / "printout-3.txt", std::ios::binary) << "EARLIER";
    FolderPort port(folder.path());
    EXPECT_EQ(print(port, Tape), 0);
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
        FolderPort port(path);
        EXPECT_EQ(print(port, Tape), 24) << path;
        EXPECT_EQ(port.filed(), 0);
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"file"});
}

TEST(FolderPort, AFolderThatMayNotBeWrittenIsNotReady) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder; the run as a normal user checks this";
    Folder folder;
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
    FolderPort port(folder.path());
    EXPECT_EQ(print(port, Tape), 24);
}

TEST(FolderPort, MapsFailuresAsAPrinterReportsThem) {
    const std::vector<std::pair<int, int>> cases = {
        {0, 0},           {ENOSPC, 27},  {EDQUOT, 27}, {ENOENT, 24}, {ENOTDIR, 24}, {EACCES, 24},
        {EPERM, 24},      {EROFS, 24},   {EIO, 57},    {EFBIG, 57},  {ENOMEM, 57},  {ELOOP, 57},
    };
    for (const auto& [error, code] : cases) EXPECT_EQ(printerCodeOf(error), code) << error;
}

// The file calls that fail, one at a time, and the code the printout then ends with.
struct Fault {
    const char* what;
    void (*install)();
    int code;
};

const std::vector<Fault>& faults() {
    static const std::vector<Fault> all = {
        {"write: disk full", [] { systemCalls().write = [](int, const void*, std::size_t) -> ssize_t { errno = ENOSPC; return -1; }; }, 27},
        {"write: quota", [] { systemCalls().write = [](int, const void*, std::size_t) -> ssize_t { errno = EDQUOT; return -1; }; }, 27},
        {"write: takes nothing", [] { systemCalls().write = [](int, const void*, std::size_t) -> ssize_t { return 0; }; }, 27},
        {"write: half, then disk full",
         [] {
             systemCalls().write = [](int fd, const void* b, std::size_t n) -> ssize_t {
                 if (n > 5) return ::write(fd, b, n / 2);
                 errno = ENOSPC;
                 return -1;
             };
         },
         27},
        {"fsync: input/output", [] { systemCalls().fsync = [](int) { errno = EIO; return -1; }; }, 57},
        {"open: no room for a file", [] { systemCalls().open = [](const char*, int, mode_t) { errno = ENOSPC; return -1; }; }, 27},
        {"link: may not", [] { systemCalls().linkat = [](int, const char*, int, const char*, int) { errno = EACCES; return -1; }; }, 24},
        {"the folder's fsync: input/output",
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

// Where the file system has no unnamed files, a named temporary file is used instead.
void withoutUnnamedFiles() {
    systemCalls().open = [](const char* path, int flags, mode_t mode) {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return ::open(path, flags, mode);
    };
}

// Each fault gives its code and leaves nothing in the folder; once the fault is gone, the same
// tape prints as printout-1.txt.
TEST(FolderPort, AFailedPrintoutLeavesNothingAndPrintsOnceTheCauseIsGone) {
    for (const bool unnamed : {true, false}) {
        for (const Fault& fault : faults()) {
            if (!unnamed && std::string(fault.what).rfind("open", 0) == 0) continue;
            Folder folder;
            FolderPort port(folder.path());
            FakeCalls restore;
            if (!unnamed) withoutUnnamedFiles();
            fault.install();
            EXPECT_EQ(print(port, Tape), fault.code) << fault.what << (unnamed ? "" : ", named temporary file");
            EXPECT_EQ(folder.names(), std::vector<std::string>{}) << fault.what;
            EXPECT_EQ(port.filed(), 0);
            systemCalls() = realSystemCalls();
            if (!unnamed) withoutUnnamedFiles();
            EXPECT_EQ(print(port, Tape), 0) << fault.what;
            EXPECT_EQ(folder.names(), std::vector<std::string>{"printout-1.txt"}) << fault.what;
            EXPECT_EQ(folder.bytesOf("printout-1.txt"), Tape) << fault.what;
            EXPECT_EQ(port.filed(), 1);
        }
    }
}

TEST(FolderPort, WithoutUnnamedFilesPrintsThroughANamedTemporaryFileNeverALink) {
    Folder folder;
    FakeCalls restore;
    withoutUnnamedFiles();
    // A link planted where the temporary file goes is not written through.
    Folder elsewhere;
    const std::string planted = ".printout-" + std::to_string(::getpid()) + ".0.tmp";
    fs::create_symlink(elsewhere.path() / "target", folder.path() / planted);
    FolderPort port(folder.path());
    EXPECT_EQ(print(port, Tape), 0);
    EXPECT_EQ(print(port, "SECOND\r\n"), 0);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{planted, "printout-1.txt", "printout-2.txt"}));
    EXPECT_EQ(folder.bytesOf("printout-2.txt"), "SECOND\r\n");
    EXPECT_FALSE(fs::exists(elsewhere.path() / "target"));
}

// The program hears of each printout filed as soon as it is on disk, and of no other.
TEST(FolderPort, TellsOfEachPrintoutFiledAndOfNoneThatFailed) {
    Folder folder;
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    FolderPort port(out);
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
    FolderPort port(odd);
    EXPECT_EQ(filedNote("calcmain", port), "");
    EXPECT_EQ(print(port, Tape), 0);
    EXPECT_EQ(filedNote("calcmain", port), "calcmain: 1 printout filed in " + folder.path().string() + "/a\\x1b[2Jb\n");
    EXPECT_EQ(print(port, Tape), 0);
    EXPECT_EQ(filedNote("calcmain", port), "calcmain: 2 printouts filed in " + folder.path().string() + "/a\\x1b[2Jb\n");
}

}  // namespace
}  // namespace calc
