// The text pages taken from the first of the session's page folders that has them: the
// current folder's own copy wins, a missing page falls through to the installed pages.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/error.hpp"
#include "testsupport/profit_testing.hpp"
#include "profit/text_page.hpp"
#include "testsupport/desk_fixture.hpp"
#include "testsupport/temp_folder.hpp"

namespace calc {
namespace {

namespace fs = std::filesystem;
using namespace profit_testing;

// A folder whose CHARTASC is a link to itself: opening it fails, but not as a missing file.
class LoopFolder {
public:
    LoopFolder() { fs::create_symlink("CHARTASC", folder_ / "CHARTASC"); }
    const fs::path& path() const { return folder_.path(); }

private:
    TempFolder folder_{"calc-page-loop"};
};

struct FolderCase {
    const char* what;
    std::vector<fs::path> folders;
    int code;                 // what textPage raises, 0 for none
    const char* firstLine;    // the chart's first line when it is shown
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.what; }

class PageFoldersTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(PageFoldersTest, FirstFolderHoldingThePageGivesIt) {
    const LoopFolder loop;
    const auto& c = GetParam();
    TestDesk t(std::string_view{}, colourMonitorSet, MissingPages);
    t.session.pageFolders.clear();
    for (const auto& folder : c.folders)
        t.session.pageFolders.push_back(folder.empty() ? loop.path().string() : folder.string());
    std::array<std::string, 24> chart;
    int code = 0;
    try {
        textPage(t.session, "CHARTASC", chart, 2);
    } catch (const RaisedError& e) {
        code = e.code();
    }
    EXPECT_EQ(code, c.code);
    if (c.code == 0) {
        EXPECT_EQ(chart[0], c.firstLine);
        EXPECT_EQ(t.text(1, 2, 13), std::string(c.firstLine).substr(0, 13));
    } else {
        for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.row(r), blanks(80)) << "row " << r;
    }
}

constexpr const char* ShippedFirst = "                 PROFIT CHART:  MARK-UP ON COST AND MARGIN ON PRICE";

// An empty path stands for the folder whose page is a link to itself.
INSTANTIATE_TEST_SUITE_P(
    Folders, PageFoldersTest,
    ::testing::Values(
        FolderCase{"the current folder's copy wins", {FixturePages, ShippedPages}, 0, "chart line 01"},
        FolderCase{"missing here, taken from the installed pages", {MissingPages, ShippedPages}, 0, ShippedFirst},
        FolderCase{"missing from every folder", {MissingPages, MissingPages / "also"}, err::FileNotFound, ""},
        FolderCase{"a short page here is not passed over", {ShortPages, ShippedPages}, err::InputPastEnd, ""},
        FolderCase{"a page that cannot be opened is not passed over", {fs::path(), ShippedPages}, err::DiskNotReady, ""},
        FolderCase{"no page folders: the data folder alone", {}, err::FileNotFound, ""}),
    [](const auto& testCase) { return "Case" + std::to_string(testCase.index); });

// The chart screen of a session started in an empty folder shows the installed chart.
TEST(PageFoldersScreenTest, ChartFromTheInstalledPagesWhenTheFolderHasNone) {
    TestDesk t("3{Enter}", colourMonitorSet, MissingPages);
    t.session.pageFolders.push_back(ShippedPages.string());
    EXPECT_FALSE(t.runFrom(Screen::ProfitMenu));
    EXPECT_EQ(t.desk.current, Screen::ProfitChart);
    EXPECT_EQ(t.row(1), rowWith(2, ShippedFirst));
    EXPECT_EQ(t.text(24, 27, 25), "PRESS ANY KEY TO CONTINUE");
}

}  // namespace
}  // namespace calc
