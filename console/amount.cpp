#include "console/amount.hpp"

#include <cmath>

#include "console/error.hpp"
#include "console/number.hpp"

namespace calc {

// Halfway between the largest double and 2^1024: from here on a value rounds to infinity.
constexpr Extended storeLimit = 0x1.fffffffffffff8p+1023L;

Amount store(Extended value) {
    if (!(std::fabs(value) < storeLimit)) {
        raiseError(err::Overflow);
    }
    return static_cast<Amount>(value);
}

Extended divide(Extended a, Extended b) {
    if (b == 0) {
        raiseError(err::DivisionByZero);
    }
    const Extended quotient = a / b;
    if (std::isinf(quotient)) {
        raiseError(err::Overflow);
    }
    return quotient;
}

Amount typedAmount(std::string_view typed) {
    return store(static_cast<Extended>(numericValue(stripCommas(typed))) / 100);
}

int roundToInteger(Extended value) {
    const Extended nearest = std::rint(value);  // round to nearest, a tie to the even integer
    if (!(nearest >= -32768 && nearest <= 32767)) {
        raiseError(err::Overflow);
    }
    return static_cast<int>(nearest);
}

Extended wholePart(Extended value) { return std::floor(value); }

namespace {

// What formatPicture needs of a picture such as "$###,###,###.##".
struct Picture {
    int width = 0;
    int integerPositions = 0;  // "#" and "," before the ".", and the "$"
    int decimals = 0;          // "#" after the "."
    bool hasPoint = false;
    bool hasDollar = false;
    bool hasComma = false;     // a "," before the "."
};

Picture readPicture(std::string_view text) {
    Picture p;
    p.width = static_cast<int>(text.size());
    for (const char c : text) {
        if (c == '.') {
            p.hasPoint = true;
        } else if (c == '$') {
            p.hasDollar = true;
            ++p.integerPositions;
        } else if (p.hasPoint) {
            p.decimals += c == '#' ? 1 : 0;
        } else if (c == '#' || c == ',') {
            ++p.integerPositions;
            p.hasComma = p.hasComma || c == ',';
        }
    }
    return p;
}

// The value's 16-significant-digit decimal form, read digit by digit at powers of ten.
class DecimalForm {
public:
    explicit DecimalForm(double value) {
        const double magnitude = std::fabs(value);
        if (magnitude == 0.0) {
            return;
        }
        const DecimalDigits d = decimalDigits(magnitude);
        if (d.exponent < -36) {
            return;  // below 10^-36 counts as 0
        }
        digits_ = d;
        zero_ = false;
    }
    bool zero() const { return zero_; }
    // The number of digits before the point (0 for a value below 1).
    int integerDigits() const { return zero_ || digits_.exponent < 0 ? 0 : digits_.exponent + 1; }
    // The digit at 10^power.
    int at(int power) const {
        const int index = digits_.exponent - power;
        return zero_ || index < 0 || index > 15 ? 0 : digits_.digits[index] - '0';
    }

private:
    DecimalDigits digits_{};
    bool zero_ = true;
};

std::string overflowForm(double value) {
    const PlainNumber number = plainNumber(value);
    const std::string_view plain = number.view();
    std::string text;
    text.reserve(plain.size());
    text += '%';
    text += plain.front() == ' ' ? plain.substr(1) : plain;
    return text;
}

}  // namespace

std::string formatPicture(double value, std::string_view picture) {
    const Picture p = readPicture(picture);
    if (!std::isfinite(value)) {
        return overflowForm(value);
    }
    const DecimalForm form(value);
    int n = form.integerDigits();
    if (n > p.integerPositions) {
        return overflowForm(value);
    }

    // Half away from zero on the decimal form: the first dropped digit decides, and the
    // carry runs up through the nines to carryPower (n when it makes a new leading "1").
    const int lowest = -p.decimals;
    const bool roundUp = form.at(lowest - 1) >= 5;
    int carryPower = n;
    if (roundUp) {
        for (int power = lowest; power < n; ++power) {
            if (form.at(power) != 9) {
                carryPower = power;
                break;
            }
        }
        if (carryPower == n) {
            ++n;
        }
    }
    auto digitAt = [&](int power) {
        if (!roundUp || power > carryPower) {
            return form.at(power);
        }
        return power == carryPower ? form.at(power) + 1 : 0;
    };
    if (n > p.integerPositions) {
        return overflowForm(value);
    }

    const bool commas = p.hasComma && n + n / 3 <= p.integerPositions;
    const bool negative = value < 0 && !form.zero();
    const int integerLength = n == 0 ? 1 : n + (commas ? (n - 1) / 3 : 0);
    const int length = (p.hasDollar ? 1 : 0) + (negative ? 1 : 0) + integerLength +
                       (p.hasPoint ? 1 + p.decimals : 0);
    if (length > p.width) {
        return overflowForm(value);
    }

    std::string text(static_cast<std::size_t>(p.width), ' ');
    std::size_t out = static_cast<std::size_t>(p.width - length);
    if (p.hasDollar) {
        text[out++] = '$';
    }
    if (negative) {
        text[out++] = '-';
    }
    if (n == 0) {
        text[out++] = '0';
    }
    for (int power = n - 1; power >= 0; --power) {
        text[out++] = static_cast<char>('0' + digitAt(power));
        if (commas && power > 0 && power % 3 == 0) {
            text[out++] = ',';
        }
    }
    if (p.hasPoint) {
        text[out++] = '.';
        for (int power = -1; power >= lowest; --power) {
            text[out++] = static_cast<char>('0' + digitAt(power));
        }
    }
    return text;
}

}  // namespace calc
