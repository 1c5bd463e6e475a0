/*
 * Tests that the pages folder comes from the executable's path through the build's relative
 * layout, both for given paths and for the running program.
 */
#include "platform/install_paths.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace calc {
namespace {

// The usual layout: programs in bin/, pages in share/vortellibus/ of the same prefix.
TEST(InstallPathsTest, PagesFolderIsTheShareFolderBesideTheProgramsFolder) {
    // The expected folders below hold only for this layout.
    if (std::string(CALC_PAGES_FROM_PROGRAM) != "../share/vortellibus") GTEST_SKIP() << "another layout";
    struct Case {
        const char* program;
        const char* pages;
    };
    // Each "../" takes one folder off the program's folder, and at the root it stays at "/", so
    // "/bin/calcmain" and "/calcmain" both give "/share/vortellibus".
    for (const auto& c : {Case{"/usr/bin/calcmain", "/usr/share/vortellibus"},
                          Case{"/usr/local/bin/monsetup", "/usr/local/share/vortellibus"},
                          Case{"/home/u/.local/opt/calc/bin/calcmain", "/home/u/.local/opt/calc/share/vortellibus"},
                          Case{"/bin/calcmain", "/share/vortellibus"}, Case{"/calcmain", "/share/vortellibus"}})
        EXPECT_EQ(pagesFolderFor(c.program), c.pages) << c.program;
}

TEST(InstallPathsTest, RunningProgramsPagesFolderFollowsItsExecutable) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string pages = installedPagesFolder();
    EXPECT_EQ(pages, pagesFolderFor(self));
    EXPECT_TRUE(std::filesystem::path(pages).is_absolute()) << pages;
    // The dot-dots are resolved by trimming folders, so none may remain.
    EXPECT_EQ(pages.find(".."), std::string::npos) << pages;
}

}  // namespace
}  // namespace calc
