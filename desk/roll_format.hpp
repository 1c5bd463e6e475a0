#pragma once
// The text of the kept tapes, the one place it is written and read. The roll, one file a
// month, holds whole blocks, readable as they are:
//
//   TAPE 3  BEGUN 12-13-2026 09:41:07  ID 4242-1765618867-1
//             1.50          25.00          12.34          12.34           0.99 
//   TOTAL:          $52.17
//   PRINTED 12-13-2026: Groceries
//   END OF TAPE 3
//
// A tape still being typed is kept in a file of its own, the same block without its number:
// "OPEN TAPE  BEGUN ..." first, and "END OF TAPE" once it is closed. Each entry is its amount
// through the tape's picture followed by one blank, five to a line, so an entry counts as whole
// only once its blank is there. A tape left untotalled has the line "NOT TOTALLED" before its
// end; one whose run ended before closing it gets "END OF TAPE n, CUT SHORT". A heading counts
// only as a whole line of its exact form, and a line longer than RollLineLimit is nothing of a
// block.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/amount.hpp"
#include "desk/clock.hpp"

namespace calc {

// Longer than any line a block holds; a longer line is junk, however long it is.
inline constexpr std::size_t RollLineLimit = 4096;

// "tapes-2026-12.txt"
std::string rollFileName(int year, int month);
// "2026-12" read as a month; false when it is not one.
bool readMonth(std::string_view text, int& year, int& month);

// "12-13-2026 09:41:07"
std::string begunText(const Date& date, const TimeOfDay& time);

// The first line of an open tape's own file.
std::string openTapeHeading(const Date& date, const TimeOfDay& time);
std::string rollHeading(long number, std::string_view begun, std::string_view id);
std::string rollEntry(Amount amount);  // the picture and its blank
std::string rollTotal(Amount total);
std::string rollPrinted(const Date& date, std::string_view label);
// The end an open tape's file gets when it is closed; onLine: entries on its unfinished line.
std::string openTapeEnd(bool totalled, int onLine);
std::string rollEnd(long number, bool totalled);
std::string rollCutShort(long number, bool totalled, bool endsLine);

// A heading line of the exact form, read: the number (0 for an open tape's), when it was
// begun, and the identity of the open tape it came from (empty in older rolls).
struct RollHeading {
    long number = 0;
    std::string begun;
    std::string id;
};
bool readHeading(std::string_view line, RollHeading& heading);

// One block as read back, or an open tape.
struct KeptTape {
    enum class State { InRoll, Open, Ended };  // Ended: its run ended, it waits for the roll
    State state = State::InRoll;
    long number = 0;
    std::string id;
    std::string begun;                 // "MM-DD-YYYY HH:MM:SS"
    std::vector<std::string> entries;  // the first TapeLines whole entries, as their picture shows them
    std::size_t entryCount = 0;        // all of them
    std::size_t lastNotZero = 0;       // the number of the last entry not shown as 0
    Extended sum = 0;                  // of the entries as shown
    std::string total;                 // the total line's amount; empty when not totalled
    std::vector<std::string> labels;   // one for each printout, in order (the first LabelsKept)
    std::size_t printouts = 0;
    std::string lastLabel;             // the last printout's
    std::string printedOn;             // the last printout's date; empty when the roll does not say it
    bool closed = false;
    bool cutShort = false;
    static constexpr std::size_t LabelsKept = 64;
};

// Reads a roll, or an open tape's file, a piece at a time (lines may be split between pieces),
// one block in memory at a time: each is handed to each as it ends.
class RollReader {
public:
    using Each = std::function<void(KeptTape&)>;
    explicit RollReader(Each each = {}) : each_(std::move(each)) {}
    void read(std::string_view bytes);
    void end();  // the last line, even without its line end; the last block is handed on

    // What the last block says.
    long lastNumber() const { return lastNumber_; }  // the highest number read
    bool lastOpen() const { return open_; }
    bool lastTotalled() const { return tape_.total.size() > 0 || totalled_; }
    bool endsLine() const { return endsLine_; }
    const std::string& lastId() const { return tape_.id; }

private:
    void line(std::string_view text);
    void handOn();

    Each each_;
    std::string partial_;
    bool overlong_ = false;  // the line being read is past the limit: junk
    long lastNumber_ = 0;
    bool open_ = false;
    bool inBlock_ = false;
    bool totalled_ = false;
    bool endsLine_ = true;
    KeptTape tape_;
};

// Finds the roll's last heading reading it from its end, a piece at a time, in memory bounded
// by the piece and one line. Allocates nothing, so that a signal handler can use it.
class LastHeading {
public:
    // The piece of the roll at offset at, just before every piece given so far; true once found.
    bool readBack(std::string_view piece, long long at);
    bool found() const { return found_; }
    long long at() const { return at_; }  // where the heading's line starts
    long number() const { return number_; }

private:
    bool check(std::string_view line, long long at);

    std::array<char, RollLineLimit> carry_{};   // the start of a line whose beginning is not read yet
    std::array<char, RollLineLimit> joined_{};  // a line put together from a piece and the carry
    std::size_t carryLength_ = 0;
    bool carryTooLong_ = false;
    bool found_ = false;
    long long at_ = 0;
    long number_ = 0;
};

// Whether the block from the last heading on was closed, and whether the roll ends a line: read
// forward a piece at a time, allocating nothing.
class BlockEnd {
public:
    void read(std::string_view piece);
    bool closed() const { return closed_; }
    bool endsLine() const { return endsLine_; }

private:
    std::array<char, 16> start_{};  // the start of the line being read
    std::size_t startLength_ = 0;
    bool closed_ = false;
    bool endsLine_ = true;
};

// The parts of a block an ending signal's handler writes, allocating nothing: the heading with
// its number before what follows the number, and the end line.
std::string rollHeadingAfterNumber(std::string_view begun, std::string_view id);  // "  BEGUN ...  ID ...\n"
std::size_t rollHeadingInto(char* out, std::size_t size, long number, std::string_view afterNumber);
std::size_t rollEndInto(char* out, std::size_t size, long number);
// The end line of a closed open tape's file, which the block's end line replaces.
inline constexpr std::string_view OpenTapeEndLine = "END OF TAPE\n";

// A closed or ended tape's own file made a block of the roll with its number: its end kept, or
// when its run ended before closing it, closed as cut short. Empty when the file is no tape.
std::string rollBlock(std::string_view tapeFile, long number, std::string_view id);

// The listing of calcmain --tapes: the heading line, then one line for each tape.
std::string tapesListingHeading();
std::string tapesListingLine(const KeptTape& tape);
// The tape laid out as its printout (CR LF line ends), with the label and the date of its last
// printout (the date it was begun when the roll does not say); a tape never totalled says so
// after its sum.
std::string tapeReprint(const KeptTape& tape);

}  // namespace calc
