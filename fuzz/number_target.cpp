// numericValue on arbitrary text, with the properties its reading rule gives.
#include <cmath>
#include <cstdlib>
#include <string>

#include "console/amount.hpp"
#include "console/error.hpp"
#include "console/number.hpp"
#include "fuzz/targets.hpp"

namespace calc::fuzz {

namespace {

bool startsWithDigitOrPoint(std::string_view text) {
    return !text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '.');
}

int digitIn(char c, int base) {
    const int lower = c | 0x20;
    const int value = c >= '0' && c <= '9' ? c - '0' : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : 99;
    return value < base ? value : -1;
}

// numericValue as its reading rule tells it, step by step; the decimal number read is
// rounded to a double by strtod.
double byTheRules(std::string_view t) {
    std::size_t i = 0;
    auto at = [&](std::string_view set) { return i < t.size() && set.find(t[i]) != std::string_view::npos; };
    while (at(" \t\n")) ++i;
    if (at("&")) {
        ++i;
        int base = 8;
        if (at("Hh")) base = 16;
        if (at("Bb")) base = 2;
        if (at("HhOoQqBb")) ++i;
        long value = -1;
        for (; i < t.size() && digitIn(t[i], base) >= 0; ++i) {
            value = (value < 0 ? 0 : value) * base + digitIn(t[i], base);
            if (value > 65535) return 0;
        }
        if (value < 0) return 0;
        return static_cast<double>(value > 32767 ? value - 65536 : value);
    }
    const bool negative = at("-");
    if (at("+-")) ++i;
    std::string digits;
    long fractionDigits = 0;
    for (; at("0123456789"); ++i) digits += t[i];
    if (at(".")) {
        for (++i; at("0123456789"); ++i, ++fractionDigits) digits += t[i];
    }
    if (digits.empty() || digits.size() > 18) return 0;
    long exponent = 0;
    if (at("EeDd")) {
        ++i;
        const bool negativeExponent = at("-");
        if (at("+-")) ++i;
        if (!at("0123456789")) return 0;
        for (; at("0123456789"); ++i) {
            exponent = exponent * 10 + (t[i] - '0');
            if (exponent > 324) return 0;
        }
        if (negativeExponent) exponent = -exponent;
    }
    const long power = exponent - fractionDigits;
    if (power < -306 || power > 306) return 0;
    const double value = std::strtod((digits + "e" + std::to_string(power)).c_str(), nullptr);
    if (!std::isfinite(value)) return 0;
    return negative ? -value : value;
}

}  // namespace

void numberTarget(Input input) {
    const std::string text(input.begin(), input.end());
    const double value = numericValue(text);
    expect(value == byTheRules(text), "numericValue reads the text as its rule says");

    // The value is a number of the amount type: never infinite or NaN, and no smaller than
    // one digit times 10^-306, the smallest power of ten that is read.
    expect(std::isfinite(value), "numericValue is finite");
    expect(value == 0.0 || std::fabs(value) >= 1e-306, "numericValue is 0 or at least 1e-306");

    // Reading stops at the first character that does not fit; leading blanks are skipped.
    expect(numericValue(text + "/") == value, "a character after the number is ignored");
    expect(numericValue(" \t\n" + text) == value, "leading blanks, tabs and line feeds are skipped");
    if (startsWithDigitOrPoint(text)) {
        expect(numericValue("-" + text) == -value, "a minus sign negates");
        expect(numericValue("+" + text) == value, "a plus sign changes nothing");
    }

    // The plain text of the value reads back close to it, and it is settled after one more
    // round. Sixteen digits cannot name every double (that takes seventeen), so the text may
    // read back as a neighbouring double whose own text differs in the last digit:
    // 1.0000000000000000663e-283 gives "1E-283", which reads as 9.99999999999999947e-284,
    // which gives "9.999999999999999E-284". That second text names its double again: where
    // sixteen digits are finer than the doubles, a double's text reads back as that double;
    // where they are coarser, a text read back gives that same text. An exponent form with a
    // power of ten the reading refuses reads as 0.
    const std::string plain = plainNumberText(value);
    expect(plain.size() >= 3 && (plain.front() == ' ' || plain.front() == '-') && plain.back() == ' ',
           "plainNumberText is a sign position, digits and a blank");
    const double again = numericValue(plain);
    if (again == 0.0 && value != 0.0) {
        expect(plain.find('E') != std::string::npos, "only an exponent form can read as 0");
    } else {
        // Half a unit of the 16th digit from the text, half a unit of the double's last bit
        // from the reading: together below one unit of the 15th decimal place of the value.
        expect(std::fabs(again - value) <= std::fabs(value) * 1e-15, "plainNumberText reads back within its 16 digits");
        const std::string settled = plainNumberText(again);
        const double third = numericValue(settled);
        if (third == 0.0 && again != 0.0) {
            expect(settled.find('E') != std::string::npos, "only an exponent form can read as 0");
        } else {
            expect(plainNumberText(third) == settled, "plainNumberText is settled after one more round through numericValue");
        }
    }

    const std::string bare = stripCommas(text);
    expect(bare.find(',') == std::string::npos, "stripCommas leaves no comma");
    std::size_t commas = 0;
    for (const char c : text) commas += c == ',' ? 1 : 0;
    expect(bare.size() + commas == text.size(), "stripCommas removes only the commas");

    // The hundredths convention never overflows: every value read is far below the limit.
    try {
        const Amount amount = typedAmount(text);
        expect(std::isfinite(amount), "typedAmount is finite");
    } catch (const RaisedError& e) {
        expect(false, "typedAmount raised " + std::to_string(e.code()));
    }
}

}  // namespace calc::fuzz
