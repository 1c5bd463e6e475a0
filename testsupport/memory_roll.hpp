#pragma once
// The twin of the kept tapes' files for tests: the files as byte strings by name ("tapes-2026-12.txt",
// "open-tapes/<id>.tape"), with the locks of other runs set by the test.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "desk/tape_roll.hpp"

namespace calc {

class MemoryRoll : public RollStore {
public:
    static std::string tapeFile(const std::string& id) { return "open-tapes/" + id + ".tape"; }

    bool openTape(std::string_view first, std::string& id) override {
        id = run + std::to_string(++opened);
        tape_ = tapeFile(id);
        where_ = tape_;
        files[tape_];
        held.insert(tape_);
        return append(tape_, first, true);
    }
    bool appendTape(std::string_view bytes, bool durable) override {
        return !tape_.empty() && append(tape_, bytes, durable);
    }
    void endTapeOnSignal(std::string_view bytes) override { onSignal = std::string(bytes); }
    void leaveTape() override {
        held.erase(tape_);
        tape_.clear();
        onSignal.clear();
    }
    std::vector<std::string> endedTapes() override {
        std::vector<std::string> ids;
        for (const auto& [name, bytes] : files) {
            if (name.rfind("open-tapes/", 0) != 0 || held.count(name) != 0 || elsewhere.count(name) != 0) continue;
            held.insert(name);
            ids.push_back(name.substr(11, name.size() - 11 - 5));
        }
        return ids;
    }
    bool readEndedTape(const std::string& id, std::string& bytes, std::size_t limit) override {
        bytes = files[tapeFile(id)].substr(0, limit);
        return true;
    }
    void leaveEndedTape(const std::string& id, bool remove) override {
        held.erase(tapeFile(id));
        if (remove) files.erase(tapeFile(id));
    }
    Take takeRoll(int year, int month, int) override {
        ++takes;
        roll_ = rollFileName(year, month);
        where_ = roll_;
        if (elsewhere.count(roll_) != 0 || takes <= busyTakes) return Take::Busy;
        if (refuse) return Take::Failed;
        files[roll_];
        held.insert(roll_);
        return Take::Taken;
    }
    long long rollSize() override { return static_cast<long long>(files[roll_].size()); }
    long readRoll(long long at, char* into, std::size_t size) override {
        const std::string& roll = files[roll_];
        if (at >= static_cast<long long>(roll.size())) return 0;
        return static_cast<long>(roll.copy(into, size, static_cast<std::size_t>(at)));
    }
    bool appendRoll(std::string_view bytes) override {
        where_ = roll_;
        return held.count(roll_) != 0 && append(roll_, bytes, true);
    }
    void letRollGo() override { held.erase(roll_); }
    std::string where() const override { return "rolls/" + where_; }
    std::string failure() const override { return "No space left on device"; }

    bool rollHeld() const { return held.count(roll_) != 0; }

    std::map<std::string, std::string> files;
    std::set<std::string> elsewhere;  // held by another run that lives
    std::set<std::string> held;       // held by this run
    int busyTakes = 0;                // the roll held elsewhere for so many takes
    bool refuse = false;              // no roll can be opened
    long room = -1;                   // bytes that still fit; -1 for no end
    int takes = 0;
    int syncs = 0;
    int opened = 0;
    std::string run = "a";  // the run's mark on its tapes' identities
    std::string onSignal;  // what the open tape gets should a signal end the run

private:
    bool append(const std::string& name, std::string_view bytes, bool durable) {
        std::string& file = files[name];
        if (room >= 0 && bytes.size() > static_cast<std::size_t>(room)) {
            file.append(bytes.substr(0, static_cast<std::size_t>(room)));
            room = 0;
            return false;
        }
        if (room >= 0) room -= static_cast<long>(bytes.size());
        file.append(bytes);
        if (durable) ++syncs;
        return true;
    }

    std::string tape_, roll_, where_;
};

}  // namespace calc
