/*
 * Checks the key script notation both ways. A table of scripts is parsed and written back
 * unchanged, every character and scan code makes a round trip, and malformed names are refused.
 */
#include "testsupport/key_script.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace calc {
namespace {

struct ScriptCase {
    const char* script;
    std::vector<KeySlot> keys;
};
// Lets GoogleTest show each parameterised case by its script in test names and failure output.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.script; }

class KeyScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(KeyScriptTest, ScriptIntoKeysAndBack) {
    const auto& c = GetParam();
    EXPECT_EQ(parseKeyScript(c.script), c.keys) << c.script;
    // The write-back must give the very same script, so each case is written in the form keyScript
    // produces.
    EXPECT_EQ(keyScript(c.keys), c.script);
}

const KeySlot Wait{Key{}, true};
KeySlot ch(char c) { return {Key::character(static_cast<std::uint8_t>(c))}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyScriptTest,
    ::testing::Values(ScriptCase{"12", {ch('1'), ch('2')}},
                      ScriptCase{"1{Enter}{Wait}5", {ch('1'), {Key::character(13)}, Wait, ch('5')}},
                      ScriptCase{"{F1}{F10}{F12}{Del}", {{Key::extended(59)}, {Key::extended(68)},
                                                         {Key::extended(134)}, {Key::extended(83)}}},
                      ScriptCase{"{{}}", {ch('{'), ch('}')}},
                      ScriptCase{"{Esc}{Backspace}{Tab}", {{Key::character(27)}, {Key::character(8)}, {Key::character(9)}}},
                      ScriptCase{"{0x01}{0xFF}{Scan 0x00}{Scan 0x99}",
                                 {{Key::character(1)}, {Key::character(255)}, {Key::extended(0)}, {Key::extended(0x99)}}}));

TEST(KeyScriptTest, EveryKeyComesBackFromItsNotation) {
    for (int n = 0; n < 256; ++n) {
        // Covers all 512 keys, including those with names, such as character 13 or scan 59, which
        // come back through their braces.
        for (const Key key : {Key::character(static_cast<std::uint8_t>(n)), Key::extended(static_cast<std::uint8_t>(n))}) {
            const auto keys = parseKeyScript(keyScript(key));
            ASSERT_EQ(keys.size(), 1u) << keyScript(key);
            EXPECT_EQ(keys[0].key, key) << keyScript(key);
            EXPECT_FALSE(keys[0].wait);
        }
    }
}

TEST(KeyScriptTest, UnknownOrUnclosedNamesAreRefused) {
    // "{}" and "{Enter" are unclosed, "{0x1}" and "{Scan 0x123}" have the wrong number of digits,
    // "{0xGG}" is not hex, and "{Scan}" lacks the "Scan " prefix.
    for (const char* script : {"{Enterr}", "{Enter", "{}", "{0x1}", "{0xGG}", "{Scan 0x123}", "{Scan}"})
        EXPECT_THROW(parseKeyScript(script), std::invalid_argument) << script;
}

}  // namespace
}  // namespace calc
