// formatPicture with a value and a picture taken from the input.
//
// Input: one set-up byte, then the value's bytes, then the picture's. Set-up bits 0-1 say
// how the value is made: 0 an 80-bit extended value (10 bytes) stored as an amount, 1 the
// bits of a double (8 bytes), 2 and 3 a typed text up to a "|" read by numericValue (2) or
// typedAmount (3). Bit 2 picks one of the system's pictures by the next byte; otherwise the
// remaining bytes are the picture, each byte that is not "#", ",", "." or "$" made into one.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "console/amount.hpp"
#include "console/error.hpp"
#include "console/number.hpp"
#include "fuzz/targets.hpp"

namespace calc::fuzz {

namespace {

constexpr std::string_view SystemPictures[] = {
    "###,###,###.##", "$###,###,###.##", "##,###,###.##", "#,###,###.##", "###,###.##",
    "###,###.###",    "#,###.##",        "###.##",        "###,####.#",
};
constexpr char PictureCharacters[] = {'#', ',', '.', '$'};

// What the rules say of a picture: width, integer positions, decimals and flags.
struct PictureRules {
    std::size_t width = 0;
    int integerPositions = 0;
    int decimals = 0;
    bool point = false, dollar = false, comma = false;
};

PictureRules rulesOf(std::string_view picture) {
    PictureRules r;
    r.width = picture.size();
    for (const char c : picture) {
        if (c == '.') {
            r.point = true;
        } else if (c == '$') {
            ++r.integerPositions;
            r.dollar = true;
        } else if (!r.point) {
            ++r.integerPositions;  // "#" or ","
            r.comma = r.comma || c == ',';
        } else if (c == '#') {
            ++r.decimals;
        }
    }
    return r;
}

class Reader {
public:
    explicit Reader(Input input) : input_(input) {}
    bool take(void* out, std::size_t n) {
        if (input_.size() - pos_ < n) return false;
        std::memcpy(out, input_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    std::string textUpTo(char end) {
        std::string text;
        while (pos_ < input_.size() && input_[pos_] != static_cast<std::uint8_t>(end)) {
            text += static_cast<char>(input_[pos_++]);
        }
        if (pos_ < input_.size()) ++pos_;
        return text;
    }
    Input rest() const { return input_.subspan(pos_); }

private:
    Input input_;
    std::size_t pos_ = 0;
};

// The value the input makes, or nothing when storing it raises (too large) or it is not a
// number a store can give (infinities and NaN never are).
std::optional<double> valueFrom(int how, Reader& in) {
    try {
        switch (how) {
        case 0: {
            Extended e = 0;
            if (!in.take(&e, 10)) return std::nullopt;
            return store(e);
        }
        case 1: {
            double d = 0;
            if (!in.take(&d, sizeof d) || !std::isfinite(d)) return std::nullopt;
            return d;
        }
        case 2: return numericValue(in.textUpTo('|'));
        default: return typedAmount(in.textUpTo('|'));
        }
    } catch (const RaisedError& e) {
        expect(e.code() == err::Overflow, "store raises only an overflow");
        return std::nullopt;
    }
}

// The overflow form: "%" and the plain number text without its leading blank.
std::string overflowForm(double value) {
    const std::string plain = plainNumberText(value);
    return "%" + (plain.front() == ' ' ? plain.substr(1) : plain);
}

// The value's digits as the picture rules take them from plainNumberText: the integer
// digits (none below 1) and the fraction digits, an exponent form shifted into plain digits.
struct PlainDigits {
    bool negative = false;
    std::string integer, fraction;
};

PlainDigits plainDigits(double value) {
    const std::string plain = plainNumberText(value);
    PlainDigits d;
    d.negative = plain.front() == '-';
    const std::string body = plain.substr(1, plain.size() - 2);  // no sign position, no blank
    const auto e = body.find('E');
    if (e == std::string::npos) {
        const auto point = body.find('.');
        d.integer = body.substr(0, point);
        if (point != std::string::npos) d.fraction = body.substr(point + 1);
        if (d.integer == "0") d.integer.clear();
        return d;
    }
    const int exponent = std::stoi(body.substr(e + 1));
    if (exponent < -36) return {};  // below 10^-36 counts as 0
    std::string digits = body.substr(0, e);
    if (digits.size() > 1) digits.erase(1, 1);  // "d.ddd" without its point
    const long point = 1L + exponent;  // digits before the point
    if (point <= 0) {
        d.fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        d.integer = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        d.integer = digits.substr(0, static_cast<std::size_t>(point));
        d.fraction = digits.substr(static_cast<std::size_t>(point));
    }
    return d;
}

// formatPicture as its rules tell it, step by step on the digits of plainNumberText.
std::string byTheRules(double value, const PictureRules& r) {
    PlainDigits d = plainDigits(value);
    const bool negative = d.negative && !(d.integer.empty() && d.fraction.empty());
    const auto decimals = static_cast<std::size_t>(r.decimals);
    // Decimals: zeros appended, or the first dropped digit rounds half away from zero.
    const bool up = d.fraction.size() > decimals && d.fraction[decimals] >= '5';
    d.fraction.resize(decimals, '0');
    std::string kept = d.integer + d.fraction;
    if (up) {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0) {
            kept.insert(kept.begin(), '1');
        } else {
            ++kept[i - 1];
        }
    }
    std::string integer = kept.substr(0, kept.size() - decimals);
    const std::string fraction = kept.substr(kept.size() - decimals);
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));

    const std::size_t n = integer.size();
    if (n > static_cast<std::size_t>(r.integerPositions)) return overflowForm(value);
    std::string integerPart = n == 0 ? "0" : integer;
    if (r.comma && n + n / 3 <= static_cast<std::size_t>(r.integerPositions)) {
        for (std::size_t at = n; at > 3; at -= 3) integerPart.insert(at - 3, ",");
    }
    std::string text = std::string(r.dollar ? "$" : "") + (negative ? "-" : "") + integerPart;
    if (r.point) text += "." + fraction;
    if (text.size() > r.width) return overflowForm(value);
    return std::string(r.width - text.size(), ' ') + text;
}

}  // namespace

void pictureTarget(Input input) {
    if (input.empty()) return;
    Reader in(input.subspan(1));
    const std::uint8_t setUp = input[0];
    const auto value = valueFrom(setUp & 3, in);
    if (!value) return;

    std::string picture;
    if ((setUp & 4) != 0) {
        std::uint8_t which = 0;
        in.take(&which, 1);
        picture = SystemPictures[which % std::size(SystemPictures)];
    } else {
        for (const std::uint8_t b : in.rest()) {
            const char c = static_cast<char>(b);
            picture += c == '#' || c == ',' || c == '.' || c == '$' ? c : PictureCharacters[b % 4];
        }
    }

    const std::string text = formatPicture(*value, picture);
    const PictureRules r = rulesOf(picture);
    // A fitted text has the picture's width; the overflow form is "%" and the plain text.
    expect(text.size() == r.width || text == overflowForm(*value), "the picture's width, or the overflow form");
    const std::string expected = byTheRules(*value, r);
    if (text != expected) {
        char exact[40];
        std::snprintf(exact, sizeof exact, "%a", *value);
        throw Broken("formatPicture(" + std::string(exact) + ", \"" + picture + "\") gave \"" + text +
                     "\", the rules give \"" + expected + "\"");
    }
}

}  // namespace calc::fuzz
