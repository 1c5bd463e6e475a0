#pragma once
// The system date, behind an interface so that tests can fix it.
#include <string>

namespace calc {

struct Date {
    int year = 1990;
    int month = 1;
    int day = 1;
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual Date today() const = 0;
    // The time of day; a clock without one says midnight.
    virtual TimeOfDay timeOfDay() const { return {}; }
};

// "MM-DD-YYYY", each part with leading zeros.
std::string dateText(const Date& date);

}  // namespace calc
