#pragma once
// What the profit tests share: the profit screens on their own, the folders of the fixture
// pages and of the shipped pages, and builders for expected screen rows.
#include <filesystem>
#include <string>
#include <string_view>

#include "profit/profit.hpp"
#include "testsupport/family_fixture.hpp"

namespace calc {

// The profit screens with their state, run until a screen of another family comes back.
using ProfitDesk = FamilyDesk<ProfitState, runProfit, ProfitScreens>;

}  // namespace calc

namespace calc::profit_testing {

// Pages of the stated lengths, with CR LF and LF line ends and a line past the end.
inline const std::filesystem::path FixturePages = std::filesystem::path(PROFIT_SOURCE_DIR) / "testdata" / "pages";
// Each page one line short.
inline const std::filesystem::path ShortPages = std::filesystem::path(PROFIT_SOURCE_DIR) / "testdata" / "short";
// A folder that does not exist.
inline const std::filesystem::path MissingPages = std::filesystem::path(PROFIT_SOURCE_DIR) / "testdata" / "none";
// The pages the programs are delivered with.
inline const std::filesystem::path ShippedPages = std::filesystem::path(PROFIT_SOURCE_DIR) / "pages";

inline constexpr std::string_view HandlerMessage = "PRINTER NOT READY!     PRESS ANY KEY WHEN READY";

// The text (UTF-8, as rows are read back) placed at a column of an otherwise blank row.
inline std::string rowWith(int column, std::string_view text) {
    std::size_t cells = 0;
    for (const char c : text) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    const auto before = static_cast<std::size_t>(column - 1);
    return std::string(before, ' ') + std::string(text) + std::string(80 - before - cells, ' ');
}

}  // namespace calc::profit_testing
