/*
 * Checks that screenName gives every screen id a non-empty name that no other screen has, and that
 * sample screens from the shell and from each of the three families carry their expected spelling.
 */
#include "shell/dispatch.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace calc {
namespace {

// Every screen of the list has a row in its family's table, under its own name.
TEST(DispatchTest, EveryScreenHasOneRowUnderItsName) {
    std::set<std::string> names;
    // Ids are taken as 0 up to ScreenCount - 1; insert's second member is false when the name was
    // already seen, which flags a duplicate.
    for (std::size_t i = 0; i < ScreenCount; ++i) {
        const std::string name(screenName(static_cast<Screen>(i)));
        EXPECT_FALSE(name.empty()) << "screen " << i;
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
    }
    struct Case {
        Screen screen;
        const char* name;
    };
    for (const auto& [screen, name] : {Case{Screen::MainMenu, "MainMenu"}, Case{Screen::Quit, "Quit"},
                                       Case{Screen::OpenTape, "OpenTape"}, Case{Screen::PrintTape, "PrintTape"},
                                       Case{Screen::CheckbookScreen, "CheckbookScreen"},
                                       Case{Screen::StatementClosingMenu, "StatementClosingMenu"},
                                       Case{Screen::ProfitMenu, "ProfitMenu"}, Case{Screen::EvaluateProfit, "EvaluateProfit"}})
        EXPECT_EQ(screenName(screen), name);
}

}  // namespace
}  // namespace calc
