#pragma once
// The system date, behind an interface so that tests can fix it.
#include <string>

namespace calc {

struct Date {
    int year = 1990;
    int month = 1;
    int day = 1;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual Date today() const = 0;
};

// "MM-DD-YYYY", each part with leading zeros.
std::string dateText(const Date& date);

}  // namespace calc
