/*
 * Checks the number routines against fixed cases and against the C library: comma removal,
 * numericValue in decimal and in "&" based form, decimalDigits against printf's "%.15e", and the
 * layout of plainNumberText. The random tests use seeded std::mt19937_64 engines, so every run
 * checks the same values. RoundsCorrectly takes strtod as its reference, and
 * AgreeWithPrintfEverywhere takes snprintf.
 */
#include "console/number.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace calc {
namespace {

TEST(StripCommas, RemovesEveryComma) {
    EXPECT_EQ(stripCommas("1,2,,3"), "123");
    EXPECT_EQ(stripCommas(",,,"), "");
    EXPECT_EQ(stripCommas(""), "");
    // Only commas go: blanks, points and letters pass through unchanged.
    EXPECT_EQ(stripCommas(" 1 500.x"), " 1 500.x");
}

struct ValueCase {
    const char* text;
    double value;
};

TEST(NumericValue, ReadsTheLeadingNumber) {
    // Reading stops at the first character that cannot continue the number, so "1,234" and "1 5"
    // both give 1. "0.1E-305" has the digits "01", one fraction digit and exponent -305, so the
    // applied power is -306, still inside the range. "10E306" has power 306 and gives 1e307: the
    // range limits the power, not the value. Leading zeros in an exponent never reach the 324
    // limit.
    const ValueCase cases[] = {
        {"1234", 1234},
        {"-500", -500},
        {"+7", 7},
        {"  12.34xyz", 12.34},
        {"1,234", 1},
        {"1e3", 1000},
        {"5E2", 500},
        {"2D2", 200},
        {"2d-2", 0.02},
        {"1E+0000000000005", 1e5},
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"1.2.3", 1.2},
        {"0.1", 0.1},
        {"\t\n 42", 42},
        {"1 5", 1},
        {"123456789012345678", 123456789012345678.0},
        {"000000000000000001", 1},
        {"9007199254740993", 9007199254740992.0},  // a tie goes to the even double
        {"1.7976931348623157E308", DBL_MAX},
        {"1E306", 1e306},
        {"1.0E307", 1e307},
        {"1E-306", 1e-306},
        {"0.1E-305", 1e-306},
        {"10E306", 1e307},
        {"999999999999999999E-306", 999999999999999999e-306},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numericValue(c.text), c.value) << '"' << c.text << '"';
    }
}

// Only blank, tab and newline are skipped, so "\r42" has no digits. A sign must touch the digits.
// "1234567890.123456789" has 19 digits across the point. "1.0E-306" has two digits, one of them
// after the point, so its power is -307. "999999999999999999E306" passes the range check, but
// strtod gives infinity. In "-&H10" the sign is read only after the "&" test, so no digit follows
// it.
TEST(NumericValue, TextThatIsNotANumberGivesZero) {
    const char* cases[] = {
        "", "/", "abc", ".", "-", "+", "$5", "- 5", "\r42", ".E5", "E5",
        "5E", "5E+", "5Ex",                               // exponent letter without digits
        "1234567890123456789", "0000000000000000001",     // more than 18 digits, zeros count
        "1234567890.123456789",
        "5E325", "1E-325", "1E0000000000000325",          // exponent digits beyond 324
        "1E307", "1E-307", "1.0E-306", "0.5E-306",         // power of ten outside -306..306
        "999999999999999999E306",                         // too large for a double
        "-&H10", "&", "&H", "&8", "&b2", "&H10000", "&777777",
    };
    for (const char* text : cases) {
        EXPECT_EQ(numericValue(text), 0.0) << '"' << text << '"';
    }
    // "-0" reaches the zero test before the sign is applied, so the result is a positive zero.
    EXPECT_FALSE(std::signbit(numericValue("-0")));
    EXPECT_FALSE(std::signbit(numericValue("-0.000")));
}

// "&H0000FFFF" keeps its value within 0xFFFF, so it reads -1. Without a letter the base is octal,
// and "&178" stops at the 8, giving 15. "&H8000" is 32768, which is above 0x7FFF, so it reads
// 32768 - 65536 = -32768.
TEST(NumericValue, ReadsBasedWholeNumbersAsSigned16Bit) {
    const ValueCase cases[] = {
        {"&H10", 16},   {"&hff", 255},    {"&HFFFF", -1},   {"&H0000FFFF", -1}, {"&H8000", -32768},
        {"&H7FFF", 32767}, {"&O17", 15},  {"&q17", 15},     {"&17", 15},        {"&178", 15},
        {"&B101", 5},   {"&b1012", 5},    {"  &H1g", 1},    {"&177777", -1},    {"&HfFfE", -2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numericValue(c.text), c.value) << '"' << c.text << '"';
    }
}

// The reading must round exactly like a correctly rounded conversion of the same digits.
TEST(NumericValue, RoundsCorrectly) {
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        // From 1 to 18 digits, the most numericValue accepts.
        const int digitCount = 1 + static_cast<int>(random() % 18);
        std::string text;
        for (int d = 0; d < digitCount; ++d) {
            text += static_cast<char>('0' + random() % 10);
        }
        // The point may go before the first digit or after the last one, as in ".123" or "123.".
        const int point = static_cast<int>(random() % static_cast<unsigned>(digitCount + 1));
        text.insert(static_cast<std::size_t>(point), ".");
        // From 0..596 minus 306, that is -306..290.
        const int power = static_cast<int>(random() % 597) - 306;  // no overflow: 10^18 * 10^290
        // numericValue's power is the exponent minus the fraction digits: (power + digitCount -
        // point) - (digitCount - point) = power. The power therefore stays inside -306..306, and
        // no case reads as 0.
        text += "e" + std::to_string(power + digitCount - point);
        // The comparison is exact, so every rounding must match strtod's.
        EXPECT_EQ(numericValue(text), std::strtod(text.c_str(), nullptr)) << text;
    }
}

// The 16 digits and the exponent as printf rounds them (exactly, a tie to the even digit).
std::string printedDigits(double magnitude) {
    char buffer[32];
    // "%.15e" gives one digit, a point, 15 digits, then "e" and a signed exponent of at least two
    // digits, the same shape digitsText builds.
    std::snprintf(buffer, sizeof buffer, "%.15e", magnitude);
    return buffer;
}

std::string digitsText(const DecimalDigits& d) {
    std::string text(1, d.digits[0]);
    text += '.';
    text.append(d.digits + 1, 15);
    char exponent[8];
    // "%+03d" is three wide including the sign, as in "e+05" or "e-308", matching printf's
    // exponent.
    std::snprintf(exponent, sizeof exponent, "e%+03d", d.exponent);
    return text + exponent;
}

TEST(DecimalDigits, AgreeWithPrintfEverywhere) {
    std::vector<double> values = {
        1, 9, 10, 0.1, 0.01, 1.5, 2.675, 1e15, 1e16, 9999999999999999.0, 999999999999999.9,
        99999999999999.99, 0.3, 1.0 / 3, 2.0 / 3, 123456789.125, 1e-17, 1e-16, 4.9e-324, 2.2250738585072014e-308,
        1.7976931348623157e308, 1e100, 1e-100,
        // Exact ties at the 17th digit: the even digit wins.
        1234567890123456.5, 1234567890123457.5, 999999999999999.5, 4503599627370495.5, 0.5, 12345678901234.565};
    // Amounts of the screens: hundredths and tenths of a cent across the range.
    for (long cents = -100000; cents <= 100000; cents += 7) values.push_back(static_cast<double>(cents) / 100);
    // Each step is cents * 3 + 1 (1, 4, 13, 40, ...), so a few dozen steps cover every magnitude
    // up to 1e17.
    for (long cents = 1; cents < 100000000000000000; cents = cents * 3 + 1) {
        values.push_back(static_cast<double>(cents) / 100);
        values.push_back(static_cast<double>(cents) / 1000);
    }
    // Any bit pattern of a finite double.
    std::mt19937_64 random(1990);
    for (int i = 0; i < 100000; ++i) {
        // Raw 64-bit patterns. NaN, infinities and zeros are dropped because decimalDigits is not
        // for them. Subnormals and magnitudes outside about 1e-17..1e16 go through the snprintf
        // fallback.
        const double v = std::bit_cast<double>(random());
        if (std::isfinite(v) && v != 0) values.push_back(v);
    }
    // Values near the decimal powers, where the exponent changes.
    for (int e = -20; e <= 20; ++e) {
        const double p = std::pow(10.0, e);
        values.push_back(p);
        // The neighbours on either side of each power of ten test the case where the 16-digit
        // exponent changes.
        values.push_back(std::nextafter(p, 0.0));
        values.push_back(std::nextafter(p, 1e300));
    }
    for (const double v : values) {
        const double magnitude = std::fabs(v);
        // ASSERT stops at the first mismatch; the hexfloat output shows the exact bits.
        ASSERT_EQ(digitsText(decimalDigits(magnitude)), printedDigits(magnitude)) << std::hexfloat << magnitude;
    }
}

struct TextCase {
    double value;
    const char* text;
};

TEST(PlainNumberText, WritesSignDigitsAndTrailingBlank) {
    // The plain form holds exponents -1 to 15, so 0.5 prints " .5 " and 9999999999999998 prints
    // plainly, while 0.05 (exponent -2) and 1e16 (exponent 16) take the E form with three exponent
    // digits. -0.0 gets a blank sign because the minus needs a nonzero value. For 1e15 + 0.25
    // every digit after the first is a trailing zero, so no point is written.
    const TextCase cases[] = {
        {0, " 0 "},
        {-0.0, " 0 "},
        {9, " 9 "},
        {15, " 15 "},
        {-500, "-500 "},
        {1234.5, " 1234.5 "},
        {-3.456, "-3.456 "},
        {0.5, " .5 "},
        {0.1, " .1 "},
        {123456789012.5, " 123456789012.5 "},
        {1.0 / 3, " .3333333333333333 "},
        {2.0 / 3, " .6666666666666666 "},
        {std::nextafter(1.0, 0.0), " .9999999999999999 "},
        {-std::nextafter(10.0, 0.0), "-9.999999999999998 "},
        {std::nextafter(1e16, 1e17), " 1E+016 "},
        {0.1 + 0.2, " .3 "},
        {9999999999999998.0, " 9999999999999998 "},
        {9007199254740993.0, " 9007199254740992 "},
        {1234567890123456.0, " 1234567890123456 "},
        {1e15 + 0.25, " 1000000000000000 "},
        {0.05, " 5E-002 "},
        {0.099, " 9.9E-002 "},
        {-1.5e-10, "-1.5E-010 "},
        {0.000123, " 1.23E-004 "},
        {1e16, " 1E+016 "},
        {12345678901234567.0, " 1.234567890123457E+016 "},
        {1e300, " 1E+300 "},
        {DBL_MAX, " 1.797693134862316E+308 "},
        {5e-324, " 4.940656458412465E-324 "},
        {std::ldexp(1.0, -23), " 1.192092895507812E-007 "},      // exactly ...8125: tie to even, down
        {3 * std::ldexp(1.0, -23), " 3.576278686523438E-007 "},  // exactly ...4375: tie to even, up
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plainNumberText(c.value), c.text) << c.value;
    }
}

TEST(PlainNumberText, ReadsBackAsTheSameNumberWhenShort) {
    // Each value's 16 digits are exact. The reading skips the leading blank, takes "-" as the
    // sign, follows " .5 " through the fraction and " 1E+016 " through the exponent, and stops at
    // the trailing blank.
    const double values[] = {0, 9, 15, 1234.5, -3.456, 0.5, 0.05, 1e16, 123456789012.5};
    for (const double value : values) {
        EXPECT_EQ(numericValue(plainNumberText(value)), value) << value;
    }
}

}  // namespace
}  // namespace calc
