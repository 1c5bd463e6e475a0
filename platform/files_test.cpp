/*
 * Tests FileReader, replaceFile and fileNumbered, each in a fresh folder under /tmp, often with
 * some of systemCalls() swapped for fakes. A FakeCalls value declared before a fake puts the real
 * calls back when it goes out of scope, so a test replaces fields of systemCalls() only after
 * declaring one. The failing fakes share the globals failing and callCount, which a run sets
 * before it starts to choose which calls fail. The ending-signal test forks a child for each case,
 * so that the signal, its handlers and the fake stay in that child.
 */
#include "platform/files.hpp"
#include "testsupport/failing_calls.hpp"
#include "testsupport/temp_folder.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace calc {
namespace {

namespace fs = std::filesystem;

// A fresh folder, removed afterwards, and what it holds.
struct Folder : TempFolder {
    Folder() : TempFolder("files_test", "/tmp") {}
};

// Every byte the reader gives, and the errno it ended with.
std::pair<std::string, int> readAll(FileReader& reader) {
    std::string bytes;
    // get() gives -1 alike at the end, at the bound and on a failed read, so error() is what tells
    // a failure from an end.
    for (int c; (c = reader.get()) >= 0;) bytes += static_cast<char>(c);
    return {bytes, reader.error()};
}

// Puts the system's calls back at the end of a test that faked some.
using FakeCalls = ReplacedCalls;

TEST(FileReader, ReadsARegularFileAndASymlinkToOne) {
    Folder folder;
    // 10000 bytes are more than two 4096-byte pieces, so the reader refills several times, and the
    // \r\n must come through unchanged.
    const std::string bytes = std::string(10000, 'x') + "\r\nend";
    folder.write("page", bytes);
    fs::create_symlink(folder.path() / "page", folder.path() / "link");
    for (const char* name : {"page", "link"}) {
        FileReader reader;
        ASSERT_EQ(reader.open(folder.path() / name), 0) << name;
        EXPECT_EQ(readAll(reader), std::make_pair(bytes, 0)) << name;
        EXPECT_EQ(reader.get(), -1) << name;  // the end stays the end
    }
}

TEST(FileReader, AnythingButARegularFileIsMissing) {
    Folder folder;
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
    fs::create_symlink(folder.path() / "fifo", folder.path() / "fifo-link");
    fs::create_symlink("/dev/zero", folder.path() / "zero-link");
    fs::create_symlink(folder.path() / "nothing", folder.path() / "dangling");
    fs::create_directory(folder.path() / "folder");
    // A FIFO with a writer that never writes: the open must not wait for it either.
    const int writerEnd = ::open((folder.path() / "fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writerEnd, 0);
    // Each of these gives ENOENT: links to a FIFO or a device, the devices themselves, a folder, a
    // dangling link and a missing name alike.
    for (const fs::path& path : {folder.path() / "fifo", folder.path() / "fifo-link", folder.path() / "zero-link",
                                fs::path("/dev/zero"), fs::path("/dev/null"), folder.path() / "folder",
                                folder.path() / "dangling", folder.path() / "nothing"}) {
        FileReader reader;
        EXPECT_EQ(reader.open(path), ENOENT) << path;
        // After a failed open, get() still ends at once with -1 rather than reading anything.
        EXPECT_EQ(reader.get(), -1) << path;
    }
    ::close(writerEnd);
}

// A FIFO swapped in after the type was looked up by name: the open does not wait for a
// writer, and the check on the opened file refuses it.
TEST(FileReader, TheOpenedFileIsCheckedAgain) {
    Folder folder;
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
    FakeCalls restore;
    // The faked stat calls the FIFO a regular file, so only the check on the opened descriptor can
    // refuse it; the open returning at all shows it did not wait for a writer.
    systemCalls().stat = [](const char*, struct stat* st) {
        *st = {};
        st->st_mode = S_IFREG | 0600;
        return 0;
    };
    FileReader reader;
    EXPECT_EQ(reader.open(folder.path() / "fifo"), ENOENT);
    EXPECT_EQ(reader.get(), -1);
}

TEST(FileReader, StopsAtItsBound) {
    Folder folder;
    const struct {
        std::size_t size;
        std::size_t limit;
    } cases[] = {{100, 100}, {101, 100}, {4096 * 3 + 7, 4096 * 2 + 5}, {FileReadLimit + 1, FileReadLimit}};
    for (const auto& c : cases) {
        folder.write("file", std::string(c.size, 'a'));
        FileReader reader;
        ASSERT_EQ(reader.open(folder.path() / "file", c.limit), 0);
        // A file shorter than its bound is read whole, hence the min.
        EXPECT_EQ(readAll(reader).first.size(), std::min(c.size, c.limit)) << c.size << " " << c.limit;
    }
}

TEST(FileReader, ASparse2GiBFileEndsAtTheDefaultBound) {
    Folder folder;
    const fs::path sparse = folder.write("sparse", "");
    // 2 << 30 bytes of holes take no disk room and read as zeros; reading them must stop at
    // FileReadLimit with no error.
    ASSERT_EQ(::truncate(sparse.c_str(), off_t{2} << 30), 0);
    FileReader reader;
    ASSERT_EQ(reader.open(sparse), 0);
    const auto [bytes, error] = readAll(reader);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(bytes, std::string(FileReadLimit, '\0'));
}

// A fake that fails every other call with the given errno before it makes the real one.
int failing = EINTR;
int callCount = 0;
// callCount counts faked calls across the process and odd counts fail: with it set to 0 the first
// call fails, with 1 the first succeeds and the second fails.
bool failNow() {
    if (++callCount % 2 == 1) {
        errno = failing;
        return true;
    }
    return false;
}

SystemCalls failingEveryOtherCall() {
    SystemCalls c = realSystemCalls();
    // Each fake fails before making the real call, so a failed call changes nothing and only
    // making it again gets the step done.
    c.open = [](const char* p, int f, mode_t m) { return failNow() ? -1 : ::open(p, f, m); };
    c.stat = [](const char* p, struct stat* st) { return failNow() ? -1 : ::stat(p, st); };
    c.fstat = [](int fd, struct stat* st) { return failNow() ? -1 : ::fstat(fd, st); };
    c.setFlags = [](int fd, int f) { return failNow() ? -1 : ::fcntl(fd, F_SETFL, f); };
    c.read = [](int fd, void* b, std::size_t n) -> ssize_t { return failNow() ? -1 : ::read(fd, b, n); };
    c.write = [](int fd, const void* b, std::size_t n) -> ssize_t { return failNow() ? -1 : ::write(fd, b, n); };
    c.truncate = [](int fd, off_t n) { return failNow() ? -1 : ::ftruncate(fd, n); };
    c.fsync = [](int fd) { return failNow() ? -1 : ::fsync(fd); };
    // As Linux does: the descriptor is gone even when EINTR is reported.
    c.close = [](int fd) {
        const int r = ::close(fd);
        // Only with EINTR does close report a failure, and only after the descriptor is really
        // closed; with EAGAIN it passes straight through.
        if (failing == EINTR && ++callCount % 2 == 1) {
            errno = EINTR;
            return -1;
        }
        return r;
    };
    c.rename = [](const char* a, const char* b) { return failNow() ? -1 : ::rename(a, b); };
    c.unlink = [](const char* p) { return failNow() ? -1 : ::unlink(p); };
    return c;
}

TEST(FailingCalls, InterruptedOrRefusedForNowCallsAreMadeAgain) {
    Folder folder;
    const std::string bytes = std::string(9000, 'p') + "\n";
    folder.write("page", bytes);
    FakeCalls restore;
    for (const int error : {EINTR, EAGAIN}) {
        failing = error;
        systemCalls() = failingEveryOtherCall();
        for (int shift = 0; shift < 2; ++shift) {  // each call fails once on one of the two runs
            // Run 0 fails calls 1, 3, 5 and run 1 fails calls 2, 4, 6, so between the two runs
            // every call in the sequence fails once.
            callCount = shift;
            FileReader reader;
            ASSERT_EQ(reader.open(folder.path() / "page"), 0) << error << " " << shift;
            EXPECT_EQ(readAll(reader), std::make_pair(bytes, 0)) << error << " " << shift;
            reader.close();

            callCount = shift;
            // The counter starts again for replaceFile; afterwards only INST.DAT and page may be
            // in the folder, so no failed step leaves a temporary behind.
            EXPECT_EQ(replaceFile(folder.path(), "INST.DAT", "new " + std::to_string(shift)), 0) << error;
            EXPECT_EQ(folder.bytesOf("INST.DAT"), "new " + std::to_string(shift)) << error;
            EXPECT_EQ(folder.names(), (std::vector<std::string>{"INST.DAT", "page"})) << error;
        }
    }
}

// The check that the file may be written goes through the calls in use like every other step.
TEST(FailingCalls, AFileTheAccessCheckRefusesIsNotReplaced) {
    Folder folder;
    folder.write("INST.DAT", "old");
    FakeCalls restore;
    // Only faccessat is faked, so the file's real mode would allow the write; EACCES comes back,
    // the old bytes stay and no temporary remains.
    systemCalls().faccessat = [](int, const char*, int, int) {
        errno = EACCES;
        return -1;
    };
    EXPECT_EQ(replaceFile(folder.path(), "INST.DAT", "new"), EACCES);
    EXPECT_EQ(folder.bytesOf("INST.DAT"), "old");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"INST.DAT"});
}

int listingsTried = 0;

// A folder that cannot be listed is numbered from 1 on, and a name found taken is passed by: no
// printout is replaced.
TEST(FailingCalls, AFolderThatCannotBeListedReplacesNoPrintout) {
    Folder folder;
    folder.write("printout-1.txt", "first");
    const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        FakeCalls restore;
        listingsTried = 0;
        // Every listing fails with ENOMEM, so the first filing starts from 1, finds printout-1.txt
        // taken and files under 2.
        systemCalls().openListing = [](int) -> DIR* {
            ++listingsTried;
            errno = ENOMEM;
            return nullptr;
        };
        // next starts at 0, so this first filing is the one that tries the listing.
        NumberedFiles files{"printout-", ".txt"};
        long number = 0;
        EXPECT_EQ(fileNumbered(fd, files, "second", &number), 0);
        EXPECT_EQ(number, 2);
        // The taken name is passed by without listing the folder again.
        EXPECT_EQ(listingsTried, 1);
    }
    ::close(fd);
    EXPECT_EQ(folder.bytesOf("printout-1.txt"), "first");
    EXPECT_EQ(folder.bytesOf("printout-2.txt"), "second");
}

TEST(FailingCalls, AFailedReadIsReported) {
    Folder folder;
    folder.write("page", "abc");
    FakeCalls restore;
    // Every read fails with EIO; the reader gives no bytes and keeps EIO rather than treating the
    // failure as an end.
    systemCalls().read = [](int, void*, std::size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    FileReader reader;
    ASSERT_EQ(reader.open(folder.path() / "page"), 0);
    EXPECT_EQ(readAll(reader), std::make_pair(std::string(), EIO));
}

TEST(ReplaceFile, ReplacesWholeAndLeavesNoTemporary) {
    Folder folder;
    folder.write("INST.DAT", "old");
    EXPECT_EQ(replaceFile(folder.path(), "INST.DAT", "new bytes"), 0);
    EXPECT_EQ(folder.bytesOf("INST.DAT"), "new bytes");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"INST.DAT"});
}

TEST(ReplaceFile, AFailedWriteRemovesTheTemporaryAndKeepsTheFile) {
    Folder folder;
    folder.write("INST.DAT", "old");
    FakeCalls restore;
    // fsync fails with EIO once the temporary exists; the file keeps its old bytes and nothing
    // else stays in the folder.
    systemCalls().fsync = [](int) {
        errno = EIO;
        return -1;
    };
    EXPECT_EQ(replaceFile(folder.path(), "INST.DAT", "new"), EIO);
    EXPECT_EQ(folder.bytesOf("INST.DAT"), "old");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"INST.DAT"});
}

// An ending signal while the temporary file exists: it goes, and the earlier action (here a
// handler that reports itself, as the terminal guard's puts the terminal back) still runs.
TEST(ReplaceFile, AnEndingSignalRemovesTheTemporary) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        for (const bool earlierHandler : {false, true}) {
            Folder folder;
            folder.write("INST.DAT", "old");
            int report[2];
            ASSERT_EQ(::pipe(report), 0);
            const pid_t pid = ::fork();
            if (pid == 0) {
                // No core file is written when the child dies by SIGQUIT.
                const rlimit noCore{0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                // Static, so the captureless handler below, which must convert to a plain function
                // pointer for sa_handler, can still reach the pipe.
                static int reportFd = report[1];
                if (earlierHandler) {
                    struct sigaction action{};
                    // Reports itself, then puts the default action back and raises again, so the
                    // child still dies by the signal.
                    action.sa_handler = [](int s) {
                        (void)!::write(reportFd, "g", 1);
                        ::signal(s, SIG_DFL);
                        ::raise(s);
                    };
                    ::sigaction(sig, &action, nullptr);
                } else {
                    ::signal(sig, SIG_DFL);
                }
                // The signal is raised from fsync, while the temporary file exists.
                static int sent = sig;
                systemCalls().fsync = [](int fd) {
                    ::raise(sent);
                    return ::fsync(fd);
                };
                replaceFile(folder.path(), "INST.DAT", "new");
                ::_exit(0);
            }
            ::close(report[1]);
            int status = 0;
            ::waitpid(pid, &status, 0);
            char byte = 0;
            const bool reported = ::read(report[0], &byte, 1) == 1;
            ::close(report[0]);
            // The child must die by the signal itself, not exit, so replaceFile passes the signal
            // on rather than swallowing it.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
            // A byte comes through the pipe only when an earlier handler was installed and ran.
            EXPECT_EQ(reported, earlierHandler) << sig;
            EXPECT_EQ(folder.names(), std::vector<std::string>{"INST.DAT"}) << sig;
            EXPECT_EQ(folder.bytesOf("INST.DAT"), "old") << sig;
        }
    }
}

TEST(ReplaceFile, TheSignalsAreGivenBackAfterwards) {
    Folder folder;
    struct sigaction before{};
    ::sigaction(SIGTERM, nullptr, &before);
    // A SIGTERM left at its earlier action has that same action once replaceFile returns.
    ASSERT_EQ(replaceFile(folder.path(), "INST.DAT", "x"), 0);
    struct sigaction after{};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    struct sigaction ignored{};
    ignored.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignored, &before);
    ASSERT_EQ(replaceFile(folder.path(), "INST.DAT", "y"), 0);
    ::sigaction(SIGHUP, &before, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);  // an ignored signal stays ignored
}

}  // namespace
}  // namespace calc
