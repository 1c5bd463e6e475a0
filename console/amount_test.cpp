/*
 * Tests the amount functions with GoogleTest: storing extended values as doubles, division, typed
 * hundredths, rounding to a 16-bit integer, the whole part and the numeric picture formatter.
 * Errors are caught by raisedCode and compared with their err codes, so each overflow or division
 * case checks which code was raised. Every picture case goes through one parameterised test that
 * compares the exact text, including the "%" overflow form.
 */
#include "console/amount.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "console/error.hpp"

namespace calc {
namespace {

// Returns the code of the RaisedError the action throws, or 0 when it returns normally, so a case
// expecting a code fails when nothing is raised; any other exception passes through and fails the
// test.
int raisedCode(auto&& action) {
    try {
        action();
    } catch (const RaisedError& error) {
        return error.code();
    }
    return 0;
}

TEST(Store, RoundsToDoubleAndRaisesOverflow) {
    EXPECT_EQ(store(1.0L / 3), 1.0 / 3);
    EXPECT_EQ(store(static_cast<Extended>(DBL_MAX)), DBL_MAX);
    // Just below halfway to 2^1024 still rounds down to the largest double.
    EXPECT_EQ(store(std::nextafter(0x1.fffffffffffff8p+1023L, 0.0L)), DBL_MAX);
    // Exactly halfway to 2^1024 fails the fabs comparison with storeLimit, so Overflow is raised
    // instead of the cast rounding to infinity.
    EXPECT_EQ(raisedCode([] { store(0x1.fffffffffffff8p+1023L); }), err::Overflow);
    EXPECT_EQ(raisedCode([] { store(-1e309L); }), err::Overflow);
    EXPECT_EQ(raisedCode([] { store(std::numeric_limits<Extended>::infinity()); }), err::Overflow);
    // 1e-400 is far below the double range but inside the extended one, so it passes the limit
    // check and the cast gives 0.
    EXPECT_EQ(store(1e-400L), 0.0);  // too small becomes 0 without error
}

TEST(Store, IntermediateResultsKeepExtendedPrecision) {
    // 1e308 * 10 / 100 overflows a double on the way but not the extended type.
    EXPECT_EQ(store(static_cast<Extended>(1e308) * 10 / 100), 1e307);
    // (2^53 + 1) is held exactly until it is stored.
    const Extended big = static_cast<Extended>(9007199254740992.0) + 1;
    EXPECT_EQ(store(big - 9007199254740992.0), 1.0);
}

TEST(Divide, RaisesDivisionByZero) {
    EXPECT_EQ(raisedCode([] { divide(1, 0); }), err::DivisionByZero);
    EXPECT_EQ(raisedCode([] { divide(0, 0); }), err::DivisionByZero);
    // -0.0 compares equal to 0, so a negative zero divisor raises the same code.
    EXPECT_EQ(raisedCode([] { divide(-5, -0.0L); }), err::DivisionByZero);
    EXPECT_EQ(divide(1, 3), 1.0L / 3);
    EXPECT_EQ(divide(0, -4), 0.0L);
}

// The cases expect "1 50" to give 0.01 and "15O" 0.15, so the value ends at the first unreadable
// character, while "1,2,3,4" gives 12.34 because every comma is stripped first.
TEST(TypedAmount, DividesTheTypedValueByHundred) {
    const struct {
        const char* typed;
        double amount;
    } cases[] = {
        {"", 0},         {"150", 1.5},   {"   150", 1.5},  {"1500", 15},     {"-500", -5},
        {"1,500", 15},   {"1 50", 0.01}, {"15O", 0.15},   {"-", 0},         {"12.34", 0.1234},
        {"abc", 0},      {"1,2,3,4", 12.34},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(typedAmount(c.typed), c.amount) << '"' << c.typed << '"';
    }
}

// Ties go to the even integer, not away from zero: -4.5 gives -4 and -0.5 gives 0.
TEST(RoundToInteger, NearestWithTiesToEven) {
    const struct {
        Extended value;
        int rounded;
    } cases[] = {
        {4.5L, 4},        {5.5L, 6},         {-4.5L, -4},        {-2.5L, -2},     {2.4999L, 2},
        {2.5001L, 3},     {0.5L, 0},         {-0.5L, 0},         {15, 15},        {32767.4L, 32767},
        {-32768.5L, -32768},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundToInteger(c.value), c.rounded) << static_cast<double>(c.value);
    }
    // 32767.5 ties to the even 32768 and so is out of range, while -32768.5 ties to -32768 and
    // stays in; NaN fails both comparisons and raises Overflow as well.
    for (const Extended outside : {32767.5L, 32768.0L, -32768.6L, -32769.0L, 1e10L,
                                   std::numeric_limits<Extended>::quiet_NaN()}) {
        EXPECT_EQ(raisedCode([&] { roundToInteger(outside); }), err::Overflow) << static_cast<double>(outside);
    }
}

TEST(WholePart, TowardsMinusInfinity) {
    EXPECT_EQ(wholePart(-2.5L), -3.0L);
    EXPECT_EQ(wholePart(2.5L), 2.0L);
    EXPECT_EQ(wholePart(-3.0L), -3.0L);
    EXPECT_EQ(wholePart(-0.1L), -1.0L);
    EXPECT_EQ(wholePart(0.999L), 0.0L);
    EXPECT_EQ(wholePart(1e20L), 1e20L);
}

// A value, a picture and the exact text expected; PrintTo makes a failing case name the value and
// picture.
struct PictureCase {
    double value;
    const char* picture;
    const char* text;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.value << " through \"" << c.picture << '"'; }

class FormatPicture : public testing::TestWithParam<PictureCase> {};

TEST_P(FormatPicture, WritesThePicture) {
    const PictureCase& c = GetParam();
    EXPECT_EQ(formatPicture(c.value, c.picture), c.text);
}

// Commas count as integer positions: p14 has 11 (nine "#" and two ","), d15 adds the "$" for 12,
// p10 has 7 and p6 has 3.
constexpr const char* p14 = "###,###,###.##";
constexpr const char* d15 = "$###,###,###.##";
constexpr const char* p10 = "###,###.##";
constexpr const char* p6 = "###.##";

// 123456 through p10 has n = 6, and 6 + 6/3 = 8 exceeds the 7 integer positions, so the digits are
// written without commas; -123456789 through d15 needs 1 + 1 + 11 + 3 = 16 characters against a
// width of 15, so it overflows.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, FormatPicture, testing::ValuesIn(std::vector<PictureCase>{
    {0, p14, "          0.00"}, {0, d15, "          $0.00"}, {0, p10, "      0.00"}, {0, p6, "  0.00"},
    {0.5, p14, "          0.50"}, {0.5, d15, "          $0.50"}, {0.5, p10, "      0.50"}, {0.5, p6, "  0.50"},
    {1234.5, p14, "      1,234.50"}, {1234.5, d15, "      $1,234.50"}, {1234.5, p10, "  1,234.50"},
    {1234.5, p6, "%1234.5 "},
    {-3.456, p14, "         -3.46"}, {-3.456, d15, "         $-3.46"}, {-3.456, p10, "     -3.46"},
    {-3.456, p6, " -3.46"},
    {2.675, p14, "          2.68"}, {2.675, d15, "          $2.68"}, {2.675, p10, "      2.68"}, {2.675, p6, "  2.68"},
    {123456, p14, "    123,456.00"}, {123456, d15, "    $123,456.00"}, {123456, p10, " 123456.00"},
    {123456, p6, "%123456 "},
    {12345678.9, p14, " 12,345,678.90"}, {12345678.9, d15, " $12,345,678.90"}, {12345678.9, p10, "%12345678.9 "},
    {12345678.9, p6, "%12345678.9 "},
    {123456789, p14, "  123456789.00"}, {123456789, d15, "$123,456,789.00"}, {123456789, p10, "%123456789 "},
    {123456789, p6, "%123456789 "},
    {-123456789, p14, " -123456789.00"}, {-123456789, d15, "%-123456789 "}, {-123456789, p10, "%-123456789 "},
    {-123456789, p6, "%-123456789 "},
    {123456789012.5, p14, "%123456789012.5 "}, {123456789012.5, d15, "%123456789012.5 "},
    {123456789012.5, p10, "%123456789012.5 "}, {123456789012.5, p6, "%123456789012.5 "},
}));

// 0.05 through "###,####.#" keeps n = 0, and the dropped digit 5 rounds the tenths up to "0.1";
// -0.001 stays negative because its decimal form is not zero, giving "-0.00".
INSTANTIATE_TEST_SUITE_P(More, FormatPicture, testing::ValuesIn(std::vector<PictureCase>{
    {99999.995, p10, " 100000.00"},
    {999999.995, p10, "1000000.00"},
    {-999.995, "#,###.##", "%-999.995 "},
    {0.05, "###,####.#", "       0.1"},
    {1234567, "###,####.#", " 1234567.0"},
    {1.005, p14, "          1.01"},
    {-0.001, p14, "         -0.00"},
    {-0.004, d15, "         $-0.00"},
}));

INSTANTIATE_TEST_SUITE_P(EdgeCases, FormatPicture, testing::ValuesIn(std::vector<PictureCase>{
    // digits that exactly fill the integer positions: positive fits, negative overflows
    {123.45, p6, "123.45"},
    {-123.45, p6, "%-123.45 "},
    {99999999999.0, p14, "99999999999.00"},
    {-99999999999.0, p14, "%-99999999999 "},
    {-9999999999.0, p14, "-9999999999.00"},
    // commas only when N + N div 3 fits the integer positions
    {1234567, "#,###,###.##", "1,234,567.00"},
    {123456789, "##,###,###.##", " 123456789.00"},
    {12345678, "##,###,###.##", "12,345,678.00"},
    {123456, "##,###,###.##", "   123,456.00"},
    {1000, "#,###.##", "1,000.00"},
    {-1000, "#,###.##", "%-1000 "},
    // carries through nines into a new leading digit
    {0.996, p6, "  1.00"},
    {0.995, p6, "  1.00"},
    {0.994, p6, "  0.99"},
    {999.995, p6, "%999.995 "},
    {9.9996, "###,###.###", "     10.000"},
    {2.0 / 3, "###,###.###", "      0.667"},
    {-1234.5678, "###,###.###", " -1,234.568"},
    {12345.6785, "###,###.###", " 12,345.679"},
    // 16-digit form of small and large values
    {0.0049, p14, "          0.00"},
    {0.005, p14, "          0.01"},
    {1e-36, p14, "          0.00"},
    {1e-40, p14, "          0.00"},
    {-1e-40, p14, "          0.00"},
    {1e20, p14, "%1E+020 "},
    {-2e300, d15, "%-2E+300 "},
    {1e15 + 0.25, p14, "%1000000000000000 "},
}));

}  // namespace
}  // namespace calc
