/*
 * Reads the system time and splits it into local calendar fields with localtime_r, answering the
 * Clock port's questions for today's date and the time of day.
 */
#include "platform/system_clock.hpp"

#include <ctime>

namespace calc {

Date SystemClock::today() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts years from 1900 and tm_mon counts months from 0, so both are shifted to the
    // usual year and month numbers.
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

TimeOfDay SystemClock::timeOfDay() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace calc
