#include "console/number.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace calc {

namespace {

constexpr int maxMantissaDigits = 18;  // more digits before the exponent read as 0
constexpr int maxExponent = 324;       // larger exponent digits read as 0
constexpr int maxPower = 306;          // the power of ten finally applied lies in -306..306

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of c as a digit of the base, or -1.
int digitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

// "&H1F", "&O17", "&Q17", "&B101", "&17": an unsigned 16-bit value taken as signed.
double basedValue(std::string_view text, std::size_t pos) {
    int base = 8;
    if (pos < text.size()) {
        switch (text[pos]) {
        case 'H': case 'h': base = 16; ++pos; break;
        case 'O': case 'o': case 'Q': case 'q': base = 8; ++pos; break;
        case 'B': case 'b': base = 2; ++pos; break;
        default: break;
        }
    }
    std::uint32_t value = 0;
    bool anyDigit = false;
    for (; pos < text.size(); ++pos) {
        const int digit = digitValue(text[pos], base);
        if (digit < 0) {
            break;
        }
        anyDigit = true;
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
        if (value > 0xFFFF) {
            return 0.0;
        }
    }
    if (!anyDigit) {
        return 0.0;
    }
    return value > 0x7FFF ? static_cast<double>(static_cast<int>(value) - 0x10000) : static_cast<double>(value);
}

}  // namespace

std::string stripCommas(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c != ',') {
            result += c;
        }
    }
    return result;
}

double numericValue(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n')) {
        ++pos;
    }
    if (pos < text.size() && text[pos] == '&') {
        return basedValue(text, pos + 1);
    }

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    // The digits before the exponent, point removed; leading zeros are kept because they
    // count towards the limit.
    char digits[maxMantissaDigits];
    int digitCount = 0;
    int fractionDigits = 0;
    bool tooManyDigits = false;
    auto readDigits = [&](bool fraction) {
        while (pos < text.size() && isDigit(text[pos])) {
            if (digitCount < maxMantissaDigits) {
                digits[digitCount] = text[pos];
            } else {
                tooManyDigits = true;
            }
            ++digitCount;
            if (fraction) {
                ++fractionDigits;
            }
            ++pos;
        }
    };
    readDigits(false);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        readDigits(true);
    }
    if (digitCount == 0 || tooManyDigits) {
        return 0.0;
    }

    int exponent = 0;
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e' || text[pos] == 'D' || text[pos] == 'd')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            negativeExponent = text[pos] == '-';
            ++pos;
        }
        bool anyDigit = false;
        while (pos < text.size() && isDigit(text[pos])) {
            anyDigit = true;
            exponent = exponent * 10 + (text[pos] - '0');
            if (exponent > maxExponent) {
                return 0.0;
            }
            ++pos;
        }
        if (!anyDigit) {
            return 0.0;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    const int power = exponent - fractionDigits;
    if (power < -maxPower || power > maxPower) {
        return 0.0;
    }

    // "<digits>e<power>" on the stack, converted with correct rounding.
    char buffer[maxMantissaDigits + 9];
    char* end = buffer;
    for (int i = 0; i < digitCount; ++i) {
        *end++ = digits[i];
    }
    *end++ = 'e';
    end = std::to_chars(end, buffer + sizeof buffer - 1, power).ptr;
    *end = '\0';
    // Digits and an exponent only, so the locale's decimal point plays no part; a result out
    // of range comes back as infinity, and a subnormal one is kept.
    const double value = std::strtod(buffer, nullptr);
    if (!std::isfinite(value)) {
        return 0.0;  // too large for a double (up to 1e324): not a number, so 0
    }
    if (value == 0.0) {
        return 0.0;
    }
    return negative ? -value : value;
}

PlainNumber plainNumber(double value) {
    PlainNumber result;
    char* out = result.text;
    *out++ = std::signbit(value) && value != 0.0 ? '-' : ' ';

    const double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude)) {
        const char* word = std::isnan(magnitude) ? "NaN" : "Inf";
        while (*word != '\0') {
            *out++ = *word++;
        }
    } else if (magnitude == 0.0) {
        *out++ = '0';
    } else {
        const DecimalDigits d = decimalDigits(magnitude);
        int last = 15;  // the last digit that is not a trailing zero
        while (last > 0 && d.digits[last] == '0') {
            --last;
        }
        if (d.exponent >= -1 && d.exponent <= 15) {
            // Plain form: a value below 1 has no "0" before the point.
            for (int i = 0; i <= d.exponent; ++i) {
                *out++ = d.digits[i];
            }
            if (last > d.exponent) {
                *out++ = '.';
                for (int i = d.exponent + 1; i <= last; ++i) {
                    *out++ = d.digits[i];
                }
            }
        } else {
            *out++ = d.digits[0];
            if (last > 0) {
                *out++ = '.';
                for (int i = 1; i <= last; ++i) {
                    *out++ = d.digits[i];
                }
            }
            *out++ = 'E';
            *out++ = d.exponent < 0 ? '-' : '+';
            const int e = std::abs(d.exponent);
            *out++ = static_cast<char>('0' + e / 100);
            *out++ = static_cast<char>('0' + e / 10 % 10);
            *out++ = static_cast<char>('0' + e % 10);
        }
    }
    *out++ = ' ';
    result.size = static_cast<std::size_t>(out - result.text);
    return result;
}

DecimalDigits decimalDigits(double magnitude) {
    // Rounds the exact binary value to 16 significant digits, a tie going to the even
    // digit: "d.ddddddddddddddde+XX".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15e", std::fabs(magnitude));
    DecimalDigits d;
    d.digits[0] = buffer[0];
    for (int i = 1; i < 16; ++i) {
        d.digits[i] = buffer[i + 1];
    }
    int exponent = 0;
    for (const char* c = buffer + 19; *c != '\0'; ++c) {
        exponent = exponent * 10 + (*c - '0');
    }
    d.exponent = buffer[18] == '-' ? -exponent : exponent;
    return d;
}

std::string plainNumberText(double value) {
    const PlainNumber p = plainNumber(value);
    return std::string(p.view());
}

}  // namespace calc
