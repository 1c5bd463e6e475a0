#include "desk/tape_roll.hpp"

#include <utility>

#include "desk/roll_format.hpp"

namespace calc {

TapeRoll& TapeRoll::none() {
    static TapeRoll nothingKept;
    return nothingKept;
}

void RollKeeper::entry(Amount amount) {
    if (tape_ == Tape::None) {
        tape_ = Tape::Waiting;
        totalled_ = false;
        broken_ = false;
        onLine_ = 0;
        waiting_.push_back(Block{clock_.today(), clock_.timeOfDay(), {}, false});
    }
    std::string bytes = rollEntry(amount);
    if (++onLine_ == RollEntriesPerLine) {
        bytes += "\n";
        onLine_ = 0;
    }
    add(std::move(bytes), false);
}

void RollKeeper::total(Amount amount) {
    if (tape_ == Tape::None || totalled_) return;  // a tape ended before its first amount is not kept
    totalled_ = true;
    add((onLine_ > 0 ? "\n" : "") + rollTotal(amount), true);
    onLine_ = 0;
}

void RollKeeper::printed(std::string_view label) {
    if (tape_ == Tape::None) return;
    add((onLine_ > 0 ? "\n" : "") + rollPrinted(label), true);
    onLine_ = 0;
}

void RollKeeper::left() {
    const std::string tail = onLine_ > 0 ? "\n" : "";
    onLine_ = 0;
    switch (std::exchange(tape_, Tape::None)) {
    case Tape::None:
    case Tape::Lost: return;
    case Tape::Writing:
        if (!broken_) {
            if (!sink_.append(tail + rollEnd(number_, totalled_), true)) fail(sink_.failure());
        } else {
            // Whatever can still be written closes the block, so that no run takes it for open.
            sink_.append(rollCutShort(number_, totalled_, false), true);
        }
        letGo();
        return;
    case Tape::Waiting: {
        Block& block = waiting_.back();
        block.body += tail;
        block.closed = true;
        block.totalled = totalled_;
        flush(false);
        return;
    }
    }
}

void RollKeeper::finish() {
    left();
    flush(true);
    if (!waiting_.empty()) {
        fail("another run held it");
        waiting_.clear();
        waitingBytes_ = 0;
    }
    letGo();
}

std::string RollKeeper::failureNote(std::string_view program) const {
    if (failed_.empty()) return {};
    return std::string(program) + ": the tape roll could not be kept in " + failed_ + (why_.empty() ? "" : ": " + why_) +
           "\n";
}

void RollKeeper::fail(std::string why) {
    if (failed_.empty()) {
        failed_ = sink_.where();
        why_ = std::move(why);
        if (firstFailure_) firstFailure_();
    }
}

void RollKeeper::letGo() {
    if (holding_) sink_.letGo();
    holding_ = false;
}

void RollKeeper::add(std::string bytes, bool durable) {
    switch (tape_) {
    case Tape::None:
    case Tape::Lost: return;
    case Tape::Writing:
        if (!broken_ && !sink_.append(bytes, durable)) {
            broken_ = true;
            fail(sink_.failure());
        }
        return;
    case Tape::Waiting:
        if (waitingBytes_ + bytes.size() > WaitingLimit) {
            // The roll held elsewhere all this while: this tape is given up, and said so at the end.
            fail("another run held it");
            waitingBytes_ -= waiting_.back().body.size();
            waiting_.pop_back();
            tape_ = Tape::Lost;
            return;
        }
        waitingBytes_ += bytes.size();
        waiting_.back().body += bytes;
        flush(false);
        return;
    }
}

// Writes the blocks that wait, in order, once the roll of their month is this run's. The open
// block, when it comes last, is then written on as it grows, with the roll held until it ends.
void RollKeeper::flush(bool wait) {
    while (!waiting_.empty()) {
        Block& block = waiting_.front();
        const bool open = !block.closed;
        if (!holding_ || heldYear_ != block.date.year || heldMonth_ != block.date.month) {
            letGo();
            const long number = sink_.take(block.date.year, block.date.month, wait);
            if (number == RollSink::Busy) return;
            if (number == RollSink::Failed) {
                fail(sink_.failure());
                waitingBytes_ -= block.body.size();
                waiting_.pop_front();  // this block cannot be kept; a later one may be
                if (open) tape_ = Tape::Lost;
                continue;
            }
            holding_ = true;
            heldYear_ = block.date.year;
            heldMonth_ = block.date.month;
            number_ = number;
        }
        std::string bytes = rollHeading(number_, block.date, block.time) + block.body;
        if (!open) bytes += rollEnd(number_, block.totalled);
        waitingBytes_ -= block.body.size();
        waiting_.pop_front();
        broken_ = !sink_.append(bytes, true);
        if (broken_) fail(sink_.failure());
        if (open) {
            tape_ = Tape::Writing;
            return;
        }
        if (broken_) sink_.append(rollCutShort(number_, block.totalled, false), true);
        ++number_;
    }
    if (tape_ != Tape::Writing) letGo();
}

}  // namespace calc
