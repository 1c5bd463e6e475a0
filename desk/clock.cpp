/*
 * Formats a Date as fixed-width text; the modulo on each field keeps it to two or four digits.
 */
#include "desk/clock.hpp"

#include <cstdio>

namespace calc {

std::string dateText(const Date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month % 100, date.day % 100, date.year % 10000);
    return text;
}

}  // namespace calc
