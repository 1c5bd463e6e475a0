/*
 * Tests both calls against the test binary itself, whose real path comes from /proc/self/exe.
 * Errors are read back as raised codes, and execv is replaced by one that fails, to show a refused
 * start.
 */
#include "platform/exec.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "console/error.hpp"
#include "testsupport/failing_calls.hpp"
#include "testsupport/temp_folder.hpp"

namespace calc {
namespace {

std::filesystem::path thisTest() { return std::filesystem::read_symlink("/proc/self/exe"); }

// Returns the code that f raised, or 0 when f returned normally.
int raisedCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const RaisedError& e) {
        return e.code();
    }
    return 0;
}

TEST(ExecTest, FindsTheProgramBesideTheRunningExecutableNotInTheCurrentFolder) {
    const auto self = thisTest();
    EXPECT_EQ(programBesideThis(self.filename().string()), self);

    // A file of the name in the current folder is not the one beside the executable.
    const TempFolder temp("exec_test");
    const auto& folder = temp.path();
    // The decoy is only in the current folder, so finding nothing shows the lookup ignores that
    // folder.
    std::filesystem::copy_file("/bin/true", folder / "calcmain-decoy", std::filesystem::copy_options::overwrite_existing);
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const int code = raisedCode([] { programBesideThis("calcmain-decoy"); });
    // The folder is restored before the temporary folder is removed at the end of scope and before
    // later tests run.
    std::filesystem::current_path(before);
    EXPECT_EQ(code, err::FileNotFound);
}

TEST(ExecTest, AMissingProgramRaisesFileNotFound) {
    EXPECT_EQ(raisedCode([] { programBesideThis("no-such-program"); }), err::FileNotFound);
    // The real execv fails here with ENOENT, and the disk's code for it must equal FileNotFound.
    EXPECT_EQ(raisedCode([] { replaceWith("/nonexistent/calcmain"); }), err::FileNotFound);
}

// A start the system refuses raises the error it met, and this process carries on.
TEST(ExecTest, ARefusedStartRaisesItsError) {
    ReplacedCalls calls;
    calls.calls().execv = [](const char*, char* const*) {
        errno = EACCES;
        return -1;
    };
    EXPECT_EQ(raisedCode([] { replaceWith("/bin/true", {"--version"}); }), diskErrorCode(EACCES));
}

TEST(ExecTest, AFolderOfTheNameIsNoProgram) {
    // "." names the executable's folder, which stat finds but S_ISREG rejects.
    EXPECT_EQ(raisedCode([] { programBesideThis("."); }), err::FileNotFound);
}

}  // namespace
}  // namespace calc
