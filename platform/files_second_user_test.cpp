#include "platform/files.hpp"
#include "testsupport/temp_folder.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

// A second user writing through files planted in a folder that user cannot add to. Acting as
// another user needs root: for anyone else the whole test says it skipped (status 77).

namespace calc {
namespace {

namespace fs = std::filesystem;

// A fresh folder, removed afterwards; under /tmp, where the other user can reach it.
struct Folder : TempFolder {
    Folder() : TempFolder("files_test", "/tmp") {}
};

constexpr uid_t OtherUser = 4242;

// Runs f as an ordinary user in a child process; its result is the exit status (-1 when the
// child did not end by itself).
int asOrdinaryUser(const std::function<int()>& f) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(OtherUser) != 0 || ::setuid(OtherUser) != 0) ::_exit(255);
        ::_exit(f());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder the other user cannot add to, owned by root, and the other user's private file.
struct ForeignFolder {
    ForeignFolder() {
        fs::permissions(base.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        fs::create_directory(home);
        std::ofstream(home / "private", std::ios::binary) << "private";
        (void)!::chown(home.c_str(), OtherUser, OtherUser);
        (void)!::chown((home / "private").c_str(), OtherUser, OtherUser);
        fs::permissions(home, fs::perms::owner_all);
    }
    std::string privateBytes() const {
        std::ifstream in(home / "private", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    Folder base;
    fs::path folder = base.path() / "shared";
    fs::path home = base.path() / "home";
};

TEST(ReplaceFile, InPlaceWritesOnlyARegularFileOfItsOwn) {
    const fs::path target = "INST.DAT";
    const struct {
        const char* what;
        void (*plant)(const ForeignFolder&);
        int error;
        bool written;
    } cases[] = {
        {"a writable file", [](const ForeignFolder& f) {
             std::ofstream(f.folder / "INST.DAT") << "stale";
             (void)!::chown((f.folder / "INST.DAT").c_str(), OtherUser, OtherUser);
         }, 0, true},
        {"a symlink to the user's file",
         [](const ForeignFolder& f) { fs::create_symlink(f.home / "private", f.folder / "INST.DAT"); }, EACCES, false},
        {"a FIFO", [](const ForeignFolder& f) {
             ::mkfifo((f.folder / "INST.DAT").c_str(), 0666);
             ::chmod((f.folder / "INST.DAT").c_str(), 0666);
         }, EACCES, false},
        {"a FIFO someone reads", [](const ForeignFolder& f) {
             ::mkfifo((f.folder / "INST.DAT").c_str(), 0666);
             ::chmod((f.folder / "INST.DAT").c_str(), 0666);
             (void)::open((f.folder / "INST.DAT").c_str(), O_RDONLY | O_NONBLOCK);  // kept open by this process
         }, EACCES, false},
        {"a second name of the user's file",
         [](const ForeignFolder& f) { fs::create_hard_link(f.home / "private", f.folder / "INST.DAT"); }, EACCES, false},
    };
    for (const auto& c : cases) {
        ForeignFolder f;
        c.plant(f);
        const int result = asOrdinaryUser([&] { return replaceFile(f.folder, "INST.DAT", "colours"); });
        EXPECT_EQ(result, c.error) << c.what;
        EXPECT_EQ(f.privateBytes(), "private") << c.what;
        if (c.written) {
            std::ifstream in(f.folder / "INST.DAT");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "colours") << c.what;
        }
    }
}

TEST(ReplaceFile, ASymlinkKeptInAFolderThatFlipsIsNeverWrittenThrough) {
    ForeignFolder f;
    const fs::path planted = f.folder / "INST.DAT";
    fs::create_symlink(f.home / "private", planted);
    const pid_t writer = ::fork();
    if (writer == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(OtherUser) != 0 || ::setuid(OtherUser) != 0) ::_exit(255);
        for (int i = 0; i < 300; ++i) replaceFile(f.folder, "INST.DAT", "colours");
        ::_exit(0);
    }
    // The folder's owner flips it between writable and not and puts the link back each time.
    int status = 0;
    for (mode_t mode = 0777; ::waitpid(writer, &status, WNOHANG) == 0; mode = mode == 0777 ? 0755 : 0777) {
        ::chmod(f.folder.c_str(), mode);
        std::error_code ignored;
        if (!fs::is_symlink(fs::symlink_status(planted, ignored))) {
            fs::remove(planted, ignored);
            fs::create_symlink(f.home / "private", planted, ignored);
        }
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(f.privateBytes(), "private");
}

}  // namespace
}  // namespace calc

int main(int argc, char** argv) {
    if (::geteuid() != 0) {
        std::puts("SKIPPED: needs root: acting as a second user");
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
