/*
 * Tests how PC attribute bytes and character codes become terminal renditions. terminalColour is
 * checked against a full sixteen-entry table, and cellLook against named cases at sixteen, eight
 * and no colours. A sweep over all 256 attribute bytes bounds how many distinct colour pairs
 * cellLook yields. plainGlyph is checked against sample codes, and a second sweep checks that its
 * ASCII look-alike is always printable. The attr helper builds every attribute byte the cases feed
 * in.
 */
#include "platform/cell_look.hpp"

#include <set>
#include <utility>

#include <gtest/gtest.h>

namespace calc {
namespace {

// The terminal's colour numbers.
constexpr short Black = 0, Red = 1, Yellow = 3, Blue = 4, Cyan = 6, White = 7;
constexpr short Green = 2, Magenta = 5;

// Foreground goes in the low four bits, background is shifted into bits 4 and up, and blink sets
// bit 7; attr(15, 1) is 0x1F and attr(3, 1, true) is 0x80 | 0x03 | 0x10 = 0x93. The cases keep bg
// within 0-7 so it never reaches the blink bit.
constexpr std::uint8_t attr(int fg, int bg, bool blink = false) {
    return static_cast<std::uint8_t>((blink ? 0x80 : 0) | fg | (bg << 4));
}

// The PC order has red and blue swapped against the terminal's: PC 1 (blue) gives 4 and PC 4 (red)
// gives 1, PC 6 gives 3, and 8-15 repeat 0-7 plus 8, so PC 9 gives 12.
TEST(TerminalColour, FollowsThePcColourNames) {
    // The terminal's numbers: black 0, red 1, green 2, yellow 3, blue 4, magenta 5, cyan 6, white 7.
    const short expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(terminalColour(pc), expected[pc]) << "PC colour " << pc;
}

// One row of the cellLook table: the name shown by SCOPED_TRACE, the attribute byte and depth fed
// in, and the whole expected look.
struct LookCase {
    const char* name;
    std::uint8_t attr;
    ColourDepth depth;
    CellLook expected;
};

// CellLook fields: foreground, background, bold, blink, reverse, hidden.
const LookCase LookCases[] = {
    {"white on blue, 16 colours", attr(15, 1), ColourDepth::Sixteen, {8 + White, Blue, false, false, false, false}},
    {"red on light grey, 16 colours", attr(4, 7), ColourDepth::Sixteen, {Red, White, false, false, false, false}},
    {"blinking cyan on blue, 16 colours", attr(3, 1, true), ColourDepth::Sixteen, {Cyan, Blue, false, true, false, false}},
    {"brown is the dark yellow", attr(6, 0), ColourDepth::Sixteen, {Yellow, Black, false, false, false, false}},
    {"dark grey on black, 16 colours", attr(8, 0), ColourDepth::Sixteen, {8 + Black, Black, false, false, false, false}},
    {"white on blue, 8 colours", attr(15, 1), ColourDepth::Eight, {White, Blue, true, false, false, false}},
    {"light red on black, 8 colours", attr(12, 0), ColourDepth::Eight, {Red, Black, true, false, false, false}},
    {"black on blue, 8 colours", attr(0, 1), ColourDepth::Eight, {Black, Blue, false, false, false, false}},
    {"blinking white on black, 8 colours", attr(15, 0, true), ColourDepth::Eight, {White, Black, true, true, false, false}},
    {"light blue on blue is visible", attr(9, 1), ColourDepth::Eight, {Blue, Blue, true, false, false, false}},
    {"blue on blue is hidden", attr(1, 1, true), ColourDepth::Sixteen, {Black, Blue, false, false, false, true}},
    {"black on black is hidden", attr(0, 0), ColourDepth::Eight, {White, Black, false, false, false, true}},
    {"no colours: light grey on black", attr(7, 0), ColourDepth::None, {-1, -1, false, false, false, false}},
    {"no colours: white on black", attr(15, 0), ColourDepth::None, {-1, -1, true, false, false, false}},
    {"no colours: white on blue", attr(15, 1), ColourDepth::None, {-1, -1, true, false, false, false}},
    {"no colours: black on blue", attr(0, 1), ColourDepth::None, {-1, -1, false, false, true, false}},
    {"no colours: red on light grey", attr(4, 7), ColourDepth::None, {-1, -1, false, false, true, false}},
    {"no colours: black on light grey", attr(0, 7), ColourDepth::None, {-1, -1, false, false, true, false}},
    {"no colours: dark grey on light grey", attr(8, 7), ColourDepth::None, {-1, -1, false, false, true, false}},
    {"no colours: blinking cyan on blue", attr(3, 1, true), ColourDepth::None, {-1, -1, false, true, false, false}},
    {"no colours: blinking white on black", attr(15, 0, true), ColourDepth::None, {-1, -1, true, true, false, false}},
    {"no colours: grey on grey", attr(7, 7), ColourDepth::None, {-1, -1, false, false, false, true}},
};

// Fields are compared one by one so a failure names the field that differs. By the table, at Eight
// a bright foreground drops to its base colour with bold (attr(15, 1) gives White on Blue, bold),
// while at Sixteen it stays 8 + White. Equal colours are hidden, and at None a light-grey
// background becomes reverse.
TEST(CellLook, RendersAttributeBytes) {
    for (const auto& c : LookCases) {
        SCOPED_TRACE(c.name);
        const CellLook look = cellLook(c.attr, c.depth);
        EXPECT_EQ(look.foreground, c.expected.foreground);
        EXPECT_EQ(look.background, c.expected.background);
        EXPECT_EQ(look.bold, c.expected.bold);
        EXPECT_EQ(look.blink, c.expected.blink);
        EXPECT_EQ(look.reverse, c.expected.reverse);
        EXPECT_EQ(look.hidden, c.expected.hidden);
    }
}

TEST(CellLook, ColourCombinationsFitTheTerminalsPairs) {
    // The renderer makes one colour pair per distinct (foreground, background) it meets, and
    // takes sixteen colours only with pairs for all of them; eight-colour terminals have 63 or
    // more besides the fixed pair 0, enough for all but one of the combinations a run could meet.
    for (auto [depth, limit] : {std::pair{ColourDepth::Sixteen, 120}, std::pair{ColourDepth::Eight, 64}}) {
        // A set, so a colour pair met by many attribute bytes, blinking or not, counts once
        // against the limit.
        std::set<std::pair<short, short>> pairs;
        for (int a = 0; a < 256; ++a) {
            const CellLook look = cellLook(static_cast<std::uint8_t>(a), depth);
            pairs.insert({look.foreground, look.background});
        }
        EXPECT_LE(static_cast<int>(pairs.size()), limit);
    }
}

// One plainGlyph sample: the character code and the glyph expected for it.
struct GlyphCase {
    std::uint8_t code;
    PlainGlyph expected;
};

TEST(PlainGlyph, GivesLineDrawingAndAsciiLookAlikes) {
    // Single and double box lines share a line-drawing letter but differ in ASCII (196 gives '-',
    // 205 gives '='), and all corners fall back to '+'. Codes with no line-drawing letter, such as
    // 130, carry 0 there but still an ASCII look-alike, and so do codes 0 and 1 from the control
    // range.
    const GlyphCase cases[] = {
        {'A', {0, 'A'}},        {' ', {0, ' '}},        {179, {'x', '|'}},      {186, {'x', '|'}},
        {196, {'q', '-'}},      {205, {'q', '='}},      {201, {'l', '+'}},      {187, {'k', '+'}},
        {200, {'m', '+'}},      {188, {'j', '+'}},      {218, {'l', '+'}},      {191, {'k', '+'}},
        {192, {'m', '+'}},      {217, {'j', '+'}},      {193, {'v', '+'}},      {197, {'n', '+'}},
        {176, {'a', '#'}},      {219, {'0', '#'}},      {248, {'f', 'o'}},      {241, {'g', '+'}},
        {130, {0, 'e'}},        {156, {'}', 'L'}},      {0, {0, ' '}},          {1, {0, 'o'}},
        {24, {'-', '^'}},       {25, {'.', 'v'}},       {26, {'+', '>'}},       {27, {',', '<'}},
        {127, {0, '#'}},        {255, {0, ' '}},
    };
    for (const auto& c : cases) EXPECT_EQ(plainGlyph(c.code), c.expected) << "code " << int(c.code);
}

// Covers all 256 codes, including 0-31 and 127, so that the ASCII fallback written to a terminal
// always lies in 32-126.
TEST(PlainGlyph, NeverGivesAControlCharacter) {
    for (int code = 0; code < 256; ++code) {
        const PlainGlyph g = plainGlyph(static_cast<std::uint8_t>(code));
        EXPECT_GE(g.ascii, 32) << "code " << code;
        EXPECT_LT(g.ascii, 127) << "code " << code;
    }
}

}  // namespace
}  // namespace calc
