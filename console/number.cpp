#include "console/number.hpp"

#include <array>
#include <bit>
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

namespace {

__extension__ using Wide = unsigned __int128;

constexpr std::uint64_t tenTo15 = 1000000000000000ULL;
constexpr std::uint64_t tenTo16 = 10 * tenTo15;

// 5^0 to 5^32: 5^32 times a 53-bit significand still fits in 128 bits.
constexpr int maxExactPower = 32;
constexpr auto powersOfFive = [] {
    std::array<Wide, maxExactPower + 1> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;
    return p;
}();

// The same digits as the formatted fallback below, by exact integer arithmetic, for the
// magnitudes from about 1e-17 to 1e16 (every amount the screens show): the magnitude times
// 10^(15 - exponent) is an integer of 128 bits times a power of two. False elsewhere.
bool exactDecimalDigits(double magnitude, DecimalDigits& d) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased = static_cast<int>(bits >> 52) & 0x7FF;
    if (biased == 0 || biased == 0x7FF) {
        return false;  // zero, subnormal, infinite or not a number
    }
    const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int binaryExponent = biased - 1075;  // magnitude = significand * 2^binaryExponent
    // floor(log10(2^(binaryExponent + 52))): the decimal exponent or one less.
    int exponent = ((binaryExponent + 52) * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int power = 15 - exponent;
        if (power < 0 || power > maxExactPower) {
            return false;
        }
        // magnitude * 10^power = scaled * 2^shift
        const Wide scaled = significand * powersOfFive[static_cast<std::size_t>(power)];
        const int shift = binaryExponent + power;
        Wide whole = 0;
        int againstHalf = -1;  // the dropped part against one half: -1 below, 0 equal, 1 above
        if (shift >= 0) {
            if (shift > 16 || (scaled >> (127 - shift)) != 0) {
                return false;
            }
            whole = scaled << shift;
        } else {
            if (shift <= -127) {
                return false;
            }
            whole = scaled >> -shift;
            const Wide dropped = scaled & ((Wide{1} << -shift) - 1);
            const Wide half = Wide{1} << (-shift - 1);
            againstHalf = dropped < half ? -1 : dropped == half ? 0 : 1;
        }
        if (whole < tenTo15) {
            --exponent;
            continue;
        }
        if (whole >= tenTo16) {
            ++exponent;
            continue;
        }
        auto digits = static_cast<std::uint64_t>(whole);
        if (againstHalf > 0 || (againstHalf == 0 && digits % 2 == 1)) {
            ++digits;
        }
        if (digits == tenTo16) {
            digits = tenTo15;
            ++exponent;
        }
        for (int i = 15; i >= 0; --i) {
            d.digits[i] = static_cast<char>('0' + digits % 10);
            digits /= 10;
        }
        d.exponent = exponent;
        return true;
    }
    return false;
}

}  // namespace

DecimalDigits decimalDigits(double magnitude) {
    // Rounds the exact binary value to 16 significant digits, a tie going to the even
    // digit: "d.ddddddddddddddde+XX".
    if (DecimalDigits d; exactDecimalDigits(std::fabs(magnitude), d)) {
        return d;
    }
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
