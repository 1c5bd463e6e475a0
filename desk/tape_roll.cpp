#include "desk/tape_roll.hpp"

#include <algorithm>
#include <utility>

#include "desk/roll_format.hpp"
#include "desk/tape_printout.hpp"

namespace calc {

namespace {

constexpr std::size_t Piece = 64 * 1024;

// What the end of the roll taken says: the last block's number and identity, whether it was
// left open, and whether the roll ends a line.
struct RollEnd {
    bool read = false;
    long number = 0;
    std::string id;
    bool open = false;
    bool totalled = false;
    bool endsLine = true;
};

// Reads the roll from its end back to its last heading, then that block forward: in time
// proportional to what follows the heading, in memory of a piece and a line.
RollEnd readRollEnd(RollStore& store) {
    RollEnd end;
    const long long size = store.rollSize();
    if (size < 0) return end;
    std::string piece(Piece, '\0');
    LastHeading last;
    long long at = size;
    while (at > 0 && !last.found()) {
        const long long from = at > static_cast<long long>(Piece) ? at - static_cast<long long>(Piece) : 0;
        const std::size_t want = static_cast<std::size_t>(at - from);
        for (std::size_t got = 0; got < want;) {
            const long n = store.readRoll(from + static_cast<long long>(got), piece.data() + got, want - got);
            if (n <= 0) return end;
            got += static_cast<std::size_t>(n);
        }
        last.readBack(std::string_view(piece.data(), want), from);
        at = from;
    }
    if (last.found()) {
        RollReader reader;
        for (long long from = last.at(); from < size;) {
            const long n = store.readRoll(from, piece.data(), Piece);
            if (n <= 0) return end;
            reader.read(std::string_view(piece.data(), static_cast<std::size_t>(n)));
            from += n;
        }
        reader.end();
        end.number = reader.lastNumber();
        end.id = reader.lastId();
        end.open = reader.lastOpen();
        end.totalled = reader.lastTotalled();
        end.endsLine = reader.endsLine();
    } else if (size > 0) {
        char lastByte = '\n';
        if (store.readRoll(size - 1, &lastByte, 1) != 1) return end;
        end.endsLine = lastByte == '\n';
    }
    end.read = true;
    return end;
}

// The month a tape's file was begun in; false when the file is no tape.
bool monthOf(std::string_view tapeFile, int& year, int& month) {
    RollHeading heading;
    const std::size_t nl = tapeFile.find('\n');
    if (nl == std::string_view::npos || !readHeading(tapeFile.substr(0, nl), heading) || heading.number != 0) return false;
    // "MM-DD-YYYY HH:MM:SS"
    return readMonth(heading.begun.substr(6, 4) + "-" + heading.begun.substr(0, 2), year, month);
}

}  // namespace

TapeRoll& TapeRoll::none() {
    static TapeRoll nothingKept;
    return nothingKept;
}

void RollKeeper::entry(Amount amount) {
    if (!open_) {
        open_ = true;
        totalled_ = false;
        broken_ = false;
        onLine_ = 0;
        begun_ = clock_.today();
        const TimeOfDay time = clock_.timeOfDay();
        const std::string first = openTapeHeading(begun_, time);
        std::string id;
        if (!store_.openTape(first, id)) {
            broken_ = true;
            fail(store_.failure());
        } else {
            store_.addOnSignal(begun_.year, begun_.month, rollHeadingAfterNumber(begunText(begun_, time), id));
        }
        bytes_ = first.size();
        // Tapes of runs that have ended are added to the roll now, unless another run holds it.
        if (std::vector<std::string> ended = store_.endedTapes(); !ended.empty()) {
            for (const std::string& tape : ended) store_.leaveEndedTape(tape, false);
            settle(begun_.year, begun_.month, 0);
        }
    }
    std::string bytes = rollEntry(amount);
    if (++onLine_ == TapeAmountsPerLine) {
        bytes += "\n";
        onLine_ = 0;
    }
    write(bytes, false);
    armSignalEnd();
}

void RollKeeper::total(Amount amount) {
    if (!open_ || totalled_) return;  // a tape ended before its first amount is not kept
    totalled_ = true;
    write((onLine_ > 0 ? "\n" : "") + rollTotal(amount), true);
    onLine_ = 0;
    armSignalEnd();
}

void RollKeeper::printed(std::string_view label) {
    if (!open_) return;
    const std::string line = (onLine_ > 0 ? "\n" : "") + rollPrinted(clock_.today(), label);
    if (bytes_ + line.size() > TapeFileLimit) return;
    write(line, true);
    onLine_ = 0;
    armSignalEnd();
}

void RollKeeper::left() {
    if (!open_) return;
    open_ = false;
    store_.endTapeOnSignal({});
    write(openTapeEnd(totalled_, onLine_), true);
    onLine_ = 0;
    store_.leaveTape();
    settle(begun_.year, begun_.month, rollWaitMs);
}

void RollKeeper::finish() { left(); }

std::string RollKeeper::failureNote(std::string_view program) const {
    if (failed_.empty()) return {};
    return std::string(program) + ": the tape roll could not be kept in " + failed_ + (why_.empty() ? "" : ": " + why_) +
           "\n";
}

void RollKeeper::fail(std::string why) {
    if (failed_.empty()) {
        failed_ = store_.where();
        why_ = std::move(why);
        if (firstFailure_) firstFailure_();
    }
}

void RollKeeper::write(const std::string& bytes, bool durable) {
    if (broken_) return;
    if (!store_.appendTape(bytes, durable)) {
        broken_ = true;
        fail(store_.failure());
        return;
    }
    bytes_ += bytes.size();
}

// Should an ending signal end the run, the tape is closed as it stands.
void RollKeeper::armSignalEnd() {
    if (!broken_) store_.endTapeOnSignal(openTapeEnd(totalled_, onLine_));
}

void RollKeeper::settle(int year, int month, int waitMs) {
    struct Month {
        int year, month;
        bool operator==(const Month&) const = default;
    };
    std::vector<Month> months{{year, month}}, done;
    while (!months.empty()) {
        const Month m = months.back();
        months.pop_back();
        if (std::find(done.begin(), done.end(), m) != done.end()) continue;
        done.push_back(m);
        const RollStore::Take take = store_.takeRoll(m.year, m.month, waitMs);
        if (take == RollStore::Take::Failed) fail(store_.failure());
        if (take != RollStore::Take::Taken) continue;  // busy: the tapes wait in their files
        // Claimed with the roll held: a tape whose run ended after adding it and before
        // removing its file is then the roll's last block, and is not added twice.
        // Only their first lines are held here; each is read whole when it is added.
        struct Ended {
            std::string id, first;
        };
        std::vector<Ended> ours;
        for (const std::string& id : store_.endedTapes()) {
            std::string first;
            int y = 0, mo = 0;
            if (!store_.readEndedTape(id, first, 256) || !monthOf(first, y, mo)) {
                store_.leaveEndedTape(id, false);  // not a tape of ours: left as it is
            } else if (Month{y, mo} == m) {
                first.resize(first.find('\n'));
                ours.push_back({id, std::move(first)});
            } else {
                store_.leaveEndedTape(id, false);
                months.push_back({y, mo});
            }
        }
        // In the order they were begun ("MM-DD-YYYY HH:MM:SS" within one month).
        std::sort(ours.begin(), ours.end(), [](const Ended& a, const Ended& b) {
            return a.first < b.first || (a.first == b.first && a.id < b.id);
        });
        RollEnd end;
        if (!ours.empty()) {
            end = readRollEnd(store_);
            if (!end.read) fail(store_.failure());
        }
        std::string before;
        if (end.read && end.open) before = rollCutShort(end.number, end.totalled, end.endsLine);
        else if (!end.endsLine) before = "\n";  // a block starts on a line of its own
        for (Ended& tape : ours) {
            if (!end.read) {
                store_.leaveEndedTape(tape.id, false);
                continue;
            }
            if (!end.id.empty() && tape.id == end.id && !end.open) {
                store_.leaveEndedTape(tape.id, true);  // already in the roll (a torn one is added anew)
                continue;
            }
            std::string bytes;
            const std::string block =
                store_.readEndedTape(tape.id, bytes, TapeFileLimit + RollLineLimit) ? rollBlock(bytes, end.number + 1, tape.id) : "";
            if (block.empty()) {
                store_.leaveEndedTape(tape.id, false);
                continue;
            }
            if (!store_.appendRoll(before + block)) {
                fail(store_.failure());
                store_.leaveEndedTape(tape.id, false);
                end.read = false;  // nothing more is added to this roll now
                continue;
            }
            before.clear();
            ++end.number;
            end.id = tape.id;
            store_.leaveEndedTape(tape.id, true);
        }
        store_.letRollGo();
    }
}

}  // namespace calc
