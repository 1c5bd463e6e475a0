#pragma once
// The roll's twins for tests: the month's files held in memory, and a clock with a time of day.
#include <map>
#include <string>
#include <string_view>

#include "desk/clock.hpp"
#include "desk/roll_format.hpp"
#include "desk/tape_roll.hpp"

namespace calc {

// The rolls by file name. A roll can be held by another run (busy) or run out of room after
// so many more bytes (room), when the bytes that fit are kept, as on a full disk.
class MemoryRoll : public RollSink {
public:
    long take(int year, int month, bool) override {
        ++takes;
        name_ = rollFileName(year, month);
        if (busy || takes <= busyTakes) return Busy;
        if (refuse) return Failed;
        RollReader reader(false);
        std::string& roll = rolls[name_];
        reader.read(roll);
        reader.end();
        held = true;
        if (reader.lastOpen() && !append(rollCutShort(reader.lastNumber(), reader.lastTotalled(), reader.endsLine()), true)) {
            held = false;
            return Failed;
        }
        return reader.lastNumber() + 1;
    }
    bool append(std::string_view bytes, bool durable) override {
        if (!held) return false;
        std::string& roll = rolls[name_];
        if (room >= 0 && bytes.size() > static_cast<std::size_t>(room)) {
            roll.append(bytes.substr(0, static_cast<std::size_t>(room)));
            room = 0;
            return false;
        }
        if (room >= 0) room -= static_cast<long>(bytes.size());
        roll.append(bytes);
        if (durable) ++syncs;
        return true;
    }
    void letGo() override { held = false; }
    std::string where() const override { return "rolls/" + name_; }
    std::string failure() const override { return "No space left on device"; }

    std::map<std::string, std::string> rolls;
    bool busy = false;    // another run holds every roll
    int busyTakes = 0;    // or holds it for so many takes
    bool refuse = false;  // no roll can be opened
    long room = -1;       // bytes that still fit; -1 for no end
    bool held = false;
    int takes = 0;
    int syncs = 0;

private:
    std::string name_;
};

// A clock whose date and time a test sets.
class SetClock : public Clock {
public:
    Date today() const override { return date; }
    TimeOfDay timeOfDay() const override { return time; }

    Date date{2026, 12, 13};
    TimeOfDay time{9, 41, 7};
};

}  // namespace calc
