// The tests' temporary folder: private and new, and gone whole at the end without following a link.
#include "testsupport/temp_folder.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace calc {
namespace {

namespace fs = std::filesystem;

TEST(TempFolderTest, IsANewPrivateFolderEachTime) {
    // Two folders from the same stem must get different names.
    const TempFolder first("calc-temp-test");
    const TempFolder second("calc-temp-test");
    EXPECT_NE(first.path(), second.path());
    for (const auto* folder : {&first, &second}) {
        struct stat st {};
        ASSERT_EQ(::lstat(folder->path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // Exactly 0700, with no group, other or special bits.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_TRUE(fs::is_empty(folder->path()));
        EXPECT_EQ(folder->path().filename().string().rfind("calc-temp-test.", 0), 0u);
    }
}

TEST(TempFolderTest, GoesWholeWithClosedFoldersAndLinksWithoutFollowingThem) {
    const TempFolder outside("calc-temp-test");
    std::ofstream(outside / "kept") << "kept\n";
    fs::path path;
    {
        const TempFolder folder("calc-temp-test", outside.path());
        path = folder.path();
        fs::create_directories(folder / "closed" / "inner");
        std::ofstream(folder / "closed" / "inner" / "file") << "x";
        // The links point at the outside folder and its file. If cleanup followed them, kept or
        // the outside folder's mode would change.
        fs::create_symlink(outside.path(), folder / "closed" / "link-to-folder");
        fs::create_symlink(outside / "kept", folder / "link-to-file");
        // inner has no permissions and closed can be read but not searched, so the first
        // remove_all fails and the destructor must open both.
        fs::permissions(folder / "closed" / "inner", fs::perms::none);
        fs::permissions(folder / "closed", fs::perms::owner_read);
    }
    // symlink_status checks the path itself, so even a leftover link would count as still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    std::ifstream kept(outside / "kept");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "kept");
    // The outside folder keeps exactly 0700, showing that opening folders did not go through the
    // link.
    EXPECT_EQ(fs::status(outside.path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(TempFolderTest, WritesReadsBackAndListsItsFilesByName) {
    const TempFolder folder("calc-temp-test");
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
    // The 12 bytes hold a CR, an LF and a NUL, which the binary write and read keep unchanged.
    EXPECT_EQ(folder.write("b", std::string("two\r\n\0lines", 12)), folder / "b");
    folder.write("a", "first");
    folder.write("a", "new");  // written anew, not appended to
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(folder.bytesOf("a"), "new");
    EXPECT_EQ(folder.bytesOf("b"), std::string("two\r\n\0lines", 12));
    // A file that does not exist reads as empty rather than failing.
    EXPECT_EQ(folder.bytesOf("absent"), "");
}

}  // namespace
}  // namespace calc
