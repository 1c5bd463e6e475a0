/*
 * Tests the launcher on a headless console driven by a key script, each run in a fresh temporary
 * folder. LauncherRun counts calls to the start callback and turns ScriptEnded into an interrupted
 * flag. A test can therefore stop the launcher at any prompt and inspect the screen and the
 * folder. Permission cases run in forked children, dropping to an ordinary user when run as root,
 * and report the raised code through the exit status.
 */
#include "launcher/monsetup.hpp"
#include "testsupport/temp_folder.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "testsupport/headless.hpp"

namespace calc {
namespace {

namespace fs = std::filesystem;

// Exact colour file bytes for each set: nine values, each between blanks and ended by CR LF, 47
// bytes in all.
const std::string ColourFile = " 0 \r\n 9 \r\n 4 \r\n 7 \r\n 15 \r\n 9 \r\n 19 \r\n 9 \r\n 0 \r\n";
const std::string MonochromeFile = " 7 \r\n 0 \r\n 0 \r\n 7 \r\n 15 \r\n 0 \r\n 31 \r\n 0 \r\n 0 \r\n";

// A fresh folder for one launcher run, removed afterwards.
struct Folder : TempFolder {
    Folder() : TempFolder("monsetup_test") {}
    // Gives an empty string when there is no colour file, which the read-only folder case relies
    // on.
    std::string colourFile() const { return bytesOf("INST.DAT"); }
};

// One launcher run on the headless console; records whether calcmain was started.
struct LauncherRun {
    explicit LauncherRun(std::string_view script, const fs::path& folder) : hc(script) {
        try {
            // The start callback only counts, so a run that reaches it returns normally with
            // starts at 1.
            error = runMonsetup(hc.console, folder, [this] { ++starts; });
        } catch (const ScriptEnded&) {
            // The headless device throws ScriptEnded when a key is wanted after the script is used
            // up; this marks where the launcher was waiting.
            interrupted = true;
        }
    }
    HeadlessConsole hc;
    std::optional<RaisedError> error;
    int starts = 0;
    bool interrupted = false;
};

TEST(MonsetupTest, AnswersThatSelectAMonitor) {
    const struct {
        const char* typed;
        const std::string& file;
    } cases[] = {
        {"M", MonochromeFile}, {"m", MonochromeFile}, {" m", MonochromeFile}, {"M,xyz", MonochromeFile},
        {"C", ColourFile},     {"c", ColourFile},     {" c,,", ColourFile},
    };
    for (const auto& c : cases) {
        Folder folder;
        // The blank at the end of the script is the key that dismisses the start message.
        LauncherRun run(std::string(c.typed) + "{Enter}{Wait} ", folder.path());
        EXPECT_FALSE(run.error) << c.typed;
        EXPECT_EQ(run.starts, 1) << c.typed;
        EXPECT_EQ(folder.colourFile(), c.file) << c.typed;
        EXPECT_EQ(folder.names(), std::vector<std::string>{"INST.DAT"}) << c.typed;
    }
}

TEST(MonsetupTest, OtherAnswersClearTheScreenAndAskAgain) {
    // Each entry leaves something other than a single M or C once monitorAnswer has cut it: "
    // \"M\",x" gives "\"M\"", and "M " keeps its trailing blank.
    for (const char* typed : {"", "MONO", "COLOR", "M ", "1", "x", "\"c\"", "\"c", " \"M\",x"}) {
        Folder folder;
        LauncherRun run(std::string(typed) + "{Enter}", folder.path());
        EXPECT_TRUE(run.interrupted) << typed;  // waiting for the next answer
        EXPECT_EQ(run.starts, 0) << typed;
        const auto& hc = run.hc;
        EXPECT_EQ(hc.text(8, 1, 30), "         TYPE OF MONITOR      ") << typed;
        // The prompt is 38 characters from column 10, so the "? " that readLine adds lies at
        // columns 48 and 49 and the cursor waits at column 50.
        EXPECT_EQ(hc.text(10, 1, 52), "         ENTER M FOR MONOCHROME OR C FOR COLOR ?    ") << typed;
        EXPECT_EQ(hc.row(11), std::string(80, ' ')) << typed;  // the refused answer is gone
        EXPECT_EQ(hc.cursorRow(), 10);
        EXPECT_EQ(hc.cursorCol(), 50);
    }
}

TEST(MonsetupTest, InvalidAnswersAreNotCounted) {
    std::string script;
    // Forty refusals in a row still leave the question asked, because the launcher keeps no count
    // of them.
    for (int i = 0; i < 40; ++i) script += "no{Enter}";
    Folder folder;
    LauncherRun run(script + "c{Enter}{Wait}x", folder.path());
    EXPECT_EQ(run.starts, 1);
    EXPECT_EQ(folder.colourFile(), ColourFile);
}

TEST(MonsetupTest, TheQuestionScreen) {
    Folder folder;
    LauncherRun run("", folder.path());
    const auto& hc = run.hc;
    ASSERT_TRUE(run.interrupted);
    EXPECT_EQ(hc.text(8, 10, 16), "TYPE OF MONITOR ");
    EXPECT_EQ(hc.text(10, 10, 38), "ENTER M FOR MONOCHROME OR C FOR COLOR ");
    EXPECT_EQ(hc.text(10, 48, 2), "? ");
    EXPECT_EQ(hc.cursorCol(), 50);
    EXPECT_TRUE(hc.cursorVisible());
    // Cleared in the colours the launcher started with, then written in white on black.
    EXPECT_EQ(hc.attr(1, 1), attrOf(7, 0));
    EXPECT_EQ(hc.attr(8, 10), attrOf(15, 0));
    EXPECT_EQ(hc.attr(10, 49), attrOf(15, 0));
    EXPECT_EQ(hc.console.screen().attr, attrOf(15, 0));
}

TEST(MonsetupTest, TheStartScreenForEachMonitor) {
    const struct {
        const char* answer;
        std::uint8_t attr;
    } cases[] = {{"C", attrOf(15, 9)}, {"M", attrOf(15, 0)}};
    for (const auto& c : cases) {
        Folder folder;
        // No key is waiting: the launcher stops at the start message.
        LauncherRun run(std::string(c.answer) + "{Enter}", folder.path());
        const auto& hc = run.hc;
        ASSERT_TRUE(run.interrupted);
        EXPECT_EQ(run.starts, 0);
        // Every cell of the 25 rows by 80 columns must carry the chosen colours. Row 10 holds the
        // 53-character message from column 16: 15 blanks before it and 12 after make 80.
        for (int r = 1; r <= 25; ++r) {
            const std::string expected =
                r == 10 ? std::string(15, ' ') + "PRESS ANY KEY TO START THE VORTELLIBUS ADDING MACHINE" + std::string(12, ' ')
                        : std::string(80, ' ');
            EXPECT_EQ(hc.row(r), expected) << c.answer << " row " << r;
            for (int col = 1; col <= 80; ++col) ASSERT_EQ(hc.attr(r, col), c.attr) << c.answer << " " << r << "," << col;
        }
        // Where calcmain takes over: cursor at row 11, column 1, hidden, colours in force.
        EXPECT_EQ(hc.cursorRow(), 11);
        EXPECT_EQ(hc.cursorCol(), 1);
        EXPECT_FALSE(hc.cursorVisible());
        EXPECT_EQ(hc.console.screen().attr, c.attr);
    }
}

TEST(MonsetupTest, AKeyTypedAheadStartsCalcmainAtOnce) {
    Folder folder;
    // The q is already waiting when the start message is shown, so waitKey takes it and no key is
    // left.
    LauncherRun run("c{Enter}q", folder.path());
    EXPECT_EQ(run.starts, 1);
    EXPECT_EQ(run.hc.device.keysLeft(), 0u);
}

TEST(MonsetupTest, AnInterruptedLauncherLeavesTheDefaultSet) {
    Folder folder;
    {
        // The stale content shows that the default set replaces the file before the question is
        // answered.
        std::ofstream(folder.path() / "INST.DAT", std::ios::binary) << "stale";
    }
    LauncherRun run("m", folder.path());  // stopped while the answer is being typed
    EXPECT_TRUE(run.interrupted);
    EXPECT_EQ(folder.colourFile(), ColourFile);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"INST.DAT"});
}

TEST(MonsetupTest, AFolderThatCannotBeWrittenEndsWithErrorReport) {
    // Root writes through a read-only mode; sysfs refuses new files to everyone.
    Folder folder;
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // When the folder is still writable after losing its write bit, the run targets /sys instead,
    // and the test is skipped when /sys/kernel is absent.
    const bool writable = ::access(folder.path().c_str(), W_OK) == 0;
    const fs::path target = writable ? fs::path("/sys") : folder.path();
    if (writable && ::access("/sys/kernel", F_OK) != 0) GTEST_SKIP() << "no folder here refuses new files to this user";

    LauncherRun run("c{Enter}{Wait} ", target);
    // Write permission is restored before any assertion can end the test, so the folder can still
    // be removed.
    fs::permissions(folder.path(), fs::perms::owner_all);
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->code(), err::PermissionDenied);
    EXPECT_EQ(run.starts, 0);
    // All three keys of the script remain because the first write failed before askMonitor read
    // any.
    EXPECT_EQ(run.hc.device.keysLeft(), 3u);  // the question was never asked
    const auto& hc = run.hc;
    // Code 70 is how err::PermissionDenied appears in the report, drawn in the colours the console
    // started with.
    EXPECT_EQ(hc.text(2, 1, 22), "Error 70  at pgm-ctr: ");
    EXPECT_EQ(hc.attr(2, 1), attrOf(7, 0));
}

TEST(MonsetupTest, AFailedStartEndsWithErrorReportAndKeepsTheChosenSet) {
    Folder folder;
    HeadlessConsole hc("m{Enter}{Wait} ");
    // An error raised by the start callback is still caught by runMonsetup, after the chosen set
    // was written.
    const auto error = runMonsetup(hc.console, folder.path(), [] { raiseError(err::FileNotFound); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), err::FileNotFound);
    EXPECT_EQ(folder.colourFile(), MonochromeFile);
    // The report follows the start message: a line end from row 11, then the text.
    EXPECT_EQ(hc.text(12, 1, 22), "Error 53  at pgm-ctr: ");
    EXPECT_EQ(hc.attr(12, 1), attrOf(7, 0));
}

TEST(MonsetupTest, ColourFileBytesAreExactForBothSets) {
    Folder folder;
    writeColourFile(folder.path(), monochromeSet);
    EXPECT_EQ(folder.colourFile(), MonochromeFile);
    EXPECT_EQ(folder.colourFile().size(), 47u);
    // Writing a second set into the same folder replaces the first one whole.
    writeDefaultSet(folder.path());
    EXPECT_EQ(folder.colourFile(), ColourFile);
    EXPECT_EQ(folder.colourFile().size(), 47u);
}

// Runs f in a child process as an ordinary user that owns the folder (root would pass every
// permission check); the exit status is the error code f raised, 0 when it raised none.
int raisedAsOrdinaryUser(const fs::path& folder, const std::function<void()>& f) {
    constexpr uid_t nobody = 65534;
    const bool root = ::geteuid() == 0;
    // As root, the folder and everything in it are handed to the user id named nobody, so the
    // child still owns them after dropping root and only the mode bits decide; a failed chown
    // gives -1.
    if (root) {
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (::chown(e.path().c_str(), nobody, nobody) != 0) return -1;
        if (::chown(folder.c_str(), nobody, nobody) != 0) return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group is set before the user, since setgid is no longer permitted once the user id
        // is dropped; exit status 255 marks a failed drop.
        if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(255);
        try {
            f();
        } catch (const RaisedError& e) {
            ::_exit(e.code());
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal counts as -1, which no case expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MonsetupTest, ReadOnlyColourFileOrFolder) {
    const struct {
        const char* name;
        bool readOnlyFolder;
        const char* existing;  // nullptr: no colour file
        fs::perms fileMode;
        int code;
        std::string file;  // what the colour file holds afterwards
    } cases[] = {
        {"read-only file", false, "stale", fs::perms::owner_read, err::PermissionDenied, "stale"},
        {"read-only folder with a writable file", true, "stale", fs::perms::owner_read | fs::perms::owner_write, 0,
         MonochromeFile},
        {"read-only folder without a file", true, nullptr, fs::perms::none, err::PermissionDenied, ""},
    };
    for (const auto& c : cases) {
        Folder folder;
        if (c.existing) {
            std::ofstream(folder.path() / "INST.DAT", std::ios::binary) << c.existing;
            fs::permissions(folder.path() / "INST.DAT", c.fileMode);
        }
        if (c.readOnlyFolder) fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
        // Each case starts from a fresh folder; only the second case, a writable file in a
        // read-only folder, gets the colour file written in place.
        const int code = raisedAsOrdinaryUser(folder.path(), [&] { writeColourFile(folder.path(), monochromeSet); });
        // The folder is made writable again before the checks so the next case and the cleanup can
        // work.
        fs::permissions(folder.path(), fs::perms::owner_all);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(folder.colourFile(), c.file) << c.name;
        const auto expectedNames = c.existing ? std::vector<std::string>{"INST.DAT"} : std::vector<std::string>{};
        EXPECT_EQ(folder.names(), expectedNames) << c.name;
    }
}

TEST(MonsetupTest, AFileSizeLimitRaisesDiskFullAndLeavesNoFile) {
    Folder folder;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // As the launcher runs: the signal of the limit is ignored, so the write fails.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        // With SIGXFSZ ignored, a zero size limit makes the first write fail with an error instead
        // of ending the child, and the writer reports it as disk full.
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(255);
        try {
            writeDefaultSet(folder.path());
        } catch (const RaisedError& e) {
            ::_exit(e.code());
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), err::DiskFull);
    // Not even the temporary file is left behind.
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

TEST(MonsetupTest, AFileInPlaceOfTheFolderRaisesADiskError) {
    Folder folder;
    const fs::path notAFolder = folder.path() / "file";
    // A regular file given as the folder makes the write fail with ENOTDIR.
    std::ofstream(notAFolder) << "x";
    try {
        writeDefaultSet(notAFolder);
        FAIL() << "no error raised";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.code(), diskErrorCode(ENOTDIR));
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"file"});
}

}  // namespace
}  // namespace calc
