#pragma once
// Amounts and numeric pictures. Every expression on amounts is evaluated in the 80-bit
// extended type and rounded to a double only when its value is stored.
#include <limits>
#include <string>
#include <string_view>

namespace calc {

static_assert(std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::radix == 2,
              "amounts need the 80-bit extended long double of x86-64 (64-bit significand)");

using Amount = double;         // a stored amount
using Extended = long double;  // the evaluation type of every expression

// Stores an evaluated expression: rounds to a double; raises 6 when too large for one.
Amount store(Extended value);

// a / b in extended precision; raises 11 when b is 0 (0 / 0 too).
Extended divide(Extended a, Extended b);

// numericValue(stripCommas(typed)) / 100: the hundredths convention of the tape, the
// checkbook and the item cost ("150" is 1.50).
Amount typedAmount(std::string_view typed);

// The nearest integer, a tie going to the even one; raises 6 outside the 16-bit range.
int roundToInteger(Extended value);

// The whole part towards minus infinity (-2.5 gives -3), in extended precision.
Extended wholePart(Extended value);

// The value written through a numeric picture such as "###,###,###.##": a text of the
// picture's width, or the overflow form "%" + plainNumberText. Allocates only the result.
std::string formatPicture(double value, std::string_view picture);

}  // namespace calc
