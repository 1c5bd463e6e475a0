#include "platform/held_folder.hpp"
#include "testsupport/failing_calls.hpp"
#include "testsupport/temp_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "desk/roll_format.hpp"
#include "platform/roll_file.hpp"

namespace calc {
namespace {

namespace fs = std::filesystem;

// The held descriptor is the folder as it was when named, however the path changes after.
TEST(HeldFolder, HoldsTheFolderNamedWhateverItsPathBecomes) {
    TempFolder top("held_folder_test", "/tmp");
    fs::create_directory(top / "named");
    HeldFolder folder((top / "named").string());
    struct stat before{};
    ASSERT_EQ(::stat((top / "named").c_str(), &before), 0);
    fs::rename(top / "named", top / "moved");
    fs::create_directory(top / "theirs");
    fs::create_directory_symlink(top / "theirs", top / "named");
    const int fd = folder.descriptor();
    ASSERT_GE(fd, 0);
    struct stat held{};
    ASSERT_EQ(::fstat(fd, &held), 0);
    EXPECT_EQ(held.st_ino, before.st_ino);
    EXPECT_EQ(folder.descriptor(), fd);  // opened once
    EXPECT_EQ(folder.name(), (top / "named").string());
    EXPECT_EQ(realPathOf(folder), (top / "moved").string());
    // Where the system cannot say where the folder is now, it is named as it was named.
    ReplacedCalls calls;
    calls.calls().readlink = [](const char*, char*, std::size_t) -> ssize_t {
        errno = ENOMEM;
        return -1;
    };
    EXPECT_EQ(realPathOf(folder), (top / "named").string());
}

// A folder missing at first, or that could not be opened, is opened at its first use after.
TEST(HeldFolder, OpensAtFirstUseWhatCouldNotBeOpenedAtFirst) {
    TempFolder top("held_folder_test", "/tmp");
    {
        HeldFolder later((top / "later").string());
        errno = 0;
        EXPECT_EQ(later.descriptor(), -1);
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(realPathOf(later), (top / "later").string());
        fs::create_directory(top / "later");
        EXPECT_GE(later.descriptor(), 0);
    }
    ReplacedCalls calls;
    calls.calls().open = [](const char*, int, mode_t) {
        errno = EMFILE;
        return -1;
    };
    HeldFolder busy((top / "later").string());
    errno = 0;
    EXPECT_EQ(busy.descriptor(), -1);
    EXPECT_EQ(errno, EMFILE);
    calls.putBack();
    EXPECT_GE(busy.descriptor(), 0);
    // Anything but a folder is never held.
    top.write("file", "x");
    HeldFolder file((top / "file").string());
    EXPECT_EQ(file.descriptor(), -1);
    EXPECT_EQ(errno, ENOTDIR);
    HeldFolder none("");
    EXPECT_EQ(none.descriptor(), -1);
}

// The roll goes into the keeping folder held, not into whatever its path leads to later.
TEST(HeldFolder, TheRollGoesIntoTheFolderHeld) {
    TempFolder top("held_folder_test", "/tmp");
    fs::create_directory(top / "keep");
    fs::create_directory(top / "theirs");
    HeldFolder folder((top / "keep").string());
    fs::rename(top / "keep", top / "moved");
    fs::create_directory_symlink(top / "theirs", top / "keep");
    RollFile roll(folder);
    EXPECT_EQ(roll.takeRoll(2026, 12, 0), RollStore::Take::Taken);
    EXPECT_TRUE(roll.appendRoll("TAPE 1\n"));
    roll.letRollGo();
    EXPECT_TRUE(fs::is_empty(top / "theirs"));
    EXPECT_EQ(top.bytesOf("moved/" + rollFileName(2026, 12)), "TAPE 1\n");
    EXPECT_EQ(roll.where(), (top / "moved").string() + "/" + rollFileName(2026, 12));
}

}  // namespace
}  // namespace calc
