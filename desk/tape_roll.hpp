#pragma once
// The roll of kept tapes: every tape typed on the adding machine, kept in a plain-text file per
// month that is only ever appended to. The tape screens tell the session's TapeRoll what
// happens to the tape; with keeping off it is the one that keeps nothing.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/amount.hpp"
#include "desk/clock.hpp"

namespace calc {

class TapeRoll {
public:
    virtual ~TapeRoll() = default;
    // An amount the tape accepted, in order; the first one of a tape begins it.
    virtual void entry(Amount) {}
    // The tape was totalled.
    virtual void total(Amount) {}
    // A printout of the tape was made with this label.
    virtual void printed(std::string_view) {}
    // The tape is left: a new tape or another screen follows.
    virtual void left() {}
    // The one that keeps nothing.
    static TapeRoll& none();
};

// The machine's end of the kept tapes, the keeping folder's files: it stores, locks and reads
// bytes, and knows nothing of their text (desk/roll_format.hpp).
class RollStore {
public:
    enum class Take { Taken, Busy, Failed };

    virtual ~RollStore() = default;

    // This run's open tape, a file of its own: created holding first, and locked for this run
    // before any other run can see it. Its identity is given back.
    virtual bool openTape(std::string_view first, std::string& id) = 0;
    // Appends to the open tape; durable: on the disk before it returns.
    virtual bool appendTape(std::string_view bytes, bool durable) = 0;
    // What the open tape gets, made durable, should an ending signal end the run (empty: nothing).
    virtual void endTapeOnSignal(std::string_view) {}
    // Should an ending signal end the run, its closed tape is then added to the month's roll if
    // that roll comes free within a short while, with this after the block's number.
    virtual void addOnSignal(int /*year*/, int /*month*/, std::string_view /*afterNumber*/) {}
    // Lets the open tape's file go, closed, for whichever run takes the roll next.
    virtual void leaveTape() = 0;

    // The open tapes whose runs have let them go or ended, each now held by this run, and
    // their bytes (no more than limit); each is then left, removed once it is in the roll.
    virtual std::vector<std::string> endedTapes() = 0;
    virtual bool readEndedTape(const std::string& id, std::string& bytes, std::size_t limit) = 0;
    virtual void leaveEndedTape(const std::string& id, bool remove) = 0;

    // The month's roll, for this run alone, waiting up to waitMs for a run that holds it.
    virtual Take takeRoll(int year, int month, int waitMs) = 0;
    virtual long long rollSize() = 0;                                       // -1 on failure
    virtual long readRoll(long long at, char* into, std::size_t size) = 0;  // -1 on failure
    virtual bool appendRoll(std::string_view bytes) = 0;                    // durable
    virtual void letRollGo() = 0;

    // The file a step failed on, and why.
    virtual std::string where() const = 0;
    virtual std::string failure() const { return {}; }
};

// Turns what the tape screens tell into the tape's own file and, once it is closed, a block of
// the month's roll. Each entry reaches the disk before the screen reads the next key; the total,
// each printout and leaving are made durable. No tape waits in memory: while another run holds
// the roll, a closed tape stays in its file for the next run that takes the roll.
class RollKeeper : public TapeRoll {
public:
    RollKeeper(RollStore& store, const Clock& clock) : store_(store), clock_(clock) {}

    void entry(Amount amount) override;
    void total(Amount amount) override;
    void printed(std::string_view label) override;
    void left() override;
    // The run ends: the tape in progress is closed as it is and added to the roll.
    void finish();
    // Empty while everything was kept; otherwise the one line saying where it could not be.
    std::string failureNote(std::string_view program) const;
    // call runs once, as soon as the roll first cannot be kept (failureNote is no longer empty).
    void onFirstFailure(std::function<void()> call) { firstFailure_ = std::move(call); }

    // The most bytes a tape's file holds: printouts past it are not kept.
    static constexpr std::size_t TapeFileLimit = 192 * 1024;
    // How long closing a tape waits for a run that holds the roll.
    int rollWaitMs = 1000;

private:
    void write(const std::string& bytes, bool durable);
    void armSignalEnd();
    // Adds the closed and ended tapes to their months' rolls, from the month given on.
    void settle(int year, int month, int waitMs);
    void fail(std::string why);

    RollStore& store_;
    const Clock& clock_;
    bool open_ = false;
    bool broken_ = false;  // a write to the tape failed: nothing more goes to it
    bool totalled_ = false;
    int onLine_ = 0;
    std::size_t bytes_ = 0;
    Date begun_;
    std::string failed_;
    std::string why_;
    std::function<void()> firstFailure_;
};

}  // namespace calc
