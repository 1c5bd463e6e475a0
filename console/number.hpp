#pragma once
// Typed text and number text: comma removal, the text-to-number reading and the plain
// number text every number is written with.
#include <string>
#include <string_view>

namespace calc {

// The text with every "," removed.
std::string stripCommas(std::string_view text);

// The leading number of a text, correctly rounded to a double; text that is not a number
// gives 0 and there is never an error. Allocates nothing.
double numericValue(std::string_view text);

// " 9 ", " 1234.5 ", "-3.456 ", " .5 ", " 5E-002 ": sign position, at most 16 significant
// digits, one trailing blank.
std::string plainNumberText(double value);

// plainNumberText without allocation.
struct PlainNumber {
    char text[32];
    std::size_t size = 0;
    std::string_view view() const { return {text, size}; }
};
PlainNumber plainNumber(double value);

// A magnitude rounded to 16 significant digits (a tie going to the even digit):
// d.ddddddddddddddd times 10^exponent. Not for 0, infinities or NaN.
struct DecimalDigits {
    char digits[16];
    int exponent = 0;
};
DecimalDigits decimalDigits(double magnitude);

}  // namespace calc
