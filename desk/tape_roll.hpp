#pragma once
// The roll of kept tapes: every tape typed on the adding machine, kept in a plain-text file per
// month that is only ever appended to. The tape screens tell the session's TapeRoll what
// happens to the tape; with keeping off it is the one that keeps nothing.
#include <deque>
#include <functional>
#include <string>
#include <string_view>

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

// The machine's end of the roll: the month's file, taken by one run at a time.
class RollSink {
public:
    // What take() found.
    static constexpr long Busy = 0;     // another live run holds the roll; try again later
    static constexpr long Failed = -1;  // the roll cannot be kept (failure() says why)

    virtual ~RollSink() = default;
    // Takes the roll of the month for this run alone, closing a block that an ended run left
    // open in it, and gives the number the next block gets there. With wait, waits a while
    // for a run that holds it.
    virtual long take(int year, int month, bool wait) = 0;
    // Appends the bytes to the roll taken; durable: they are on the disk before it returns.
    virtual bool append(std::string_view bytes, bool durable) = 0;
    // Lets the roll go for other runs.
    virtual void letGo() = 0;
    // The roll's file, and why it could not be kept.
    virtual std::string where() const = 0;
    virtual std::string failure() const { return {}; }
};

// Turns what the tape screens tell into blocks of the roll. Each entry reaches the sink before
// the screen reads the next key; the total, each printout and leaving are made durable. A
// block begun while another run holds the roll waits here, whole, until the roll comes free.
class RollKeeper : public TapeRoll {
public:
    RollKeeper(RollSink& sink, const Clock& clock) : sink_(sink), clock_(clock) {}

    void entry(Amount amount) override;
    void total(Amount amount) override;
    void printed(std::string_view label) override;
    void left() override;
    // The run ends: the tape in progress is closed as it is, and blocks still waiting for the
    // roll are written once it comes free (a short wait).
    void finish();
    // Empty while everything was kept; otherwise the one line saying where it could not be.
    std::string failureNote(std::string_view program) const;
    // call runs once, as soon as the roll first cannot be kept (failureNote is no longer empty).
    void onFirstFailure(std::function<void()> call) { firstFailure_ = std::move(call); }

    // The most bytes a block waiting for the roll may hold.
    static constexpr std::size_t WaitingLimit = 64 * 1024;

private:
    struct Block {
        Date date;
        TimeOfDay time;
        std::string body;
        bool closed = false;
        bool totalled = false;
    };
    void add(std::string bytes, bool durable);
    void flush(bool wait);
    void letGo();
    void fail(std::string why);

    RollSink& sink_;
    const Clock& clock_;
    // Where the tape in progress stands: none, waiting for the roll (the last waiting block),
    // being written to the roll this run holds, or not kept.
    enum class Tape { None, Waiting, Writing, Lost } tape_ = Tape::None;
    bool totalled_ = false;
    bool broken_ = false;  // a write of the block failed: nothing more goes to it
    int onLine_ = 0;
    long number_ = 0;      // the block's number in the roll held
    bool holding_ = false;
    int heldYear_ = 0, heldMonth_ = 0;
    std::deque<Block> waiting_;
    std::size_t waitingBytes_ = 0;
    std::string failed_;
    std::string why_;
    std::function<void()> firstFailure_;
};

}  // namespace calc
