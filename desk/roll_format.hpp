#pragma once
// The text of the roll of kept tapes, one file per month, readable as it is:
//
//   TAPE 3  BEGUN 12-13-2026 09:41:07
//             1.50          25.00          12.34          12.34           0.99 
//   TOTAL:          $52.17
//   PRINTED: Groceries
//   END OF TAPE 3
//
// Each entry is its amount through the tape's picture followed by one blank, five to a line, so
// an entry counts as whole only once its blank is there. A tape left untotalled has the line
// "NOT TOTALLED" before its end; a block that an ended run left open is closed by the next run
// that takes the roll, with "END OF TAPE n, CUT SHORT".
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/amount.hpp"
#include "desk/clock.hpp"

namespace calc {

inline constexpr std::string_view RollEntryPicture = "###,###,###.##";
inline constexpr std::string_view RollTotalPicture = "$###,###,###.##";
inline constexpr int RollEntriesPerLine = 5;

// "tapes-2026-12.txt"
std::string rollFileName(int year, int month);
// "2026-12" read as a month; false when it is not one.
bool readMonth(std::string_view text, int& year, int& month);

std::string rollHeading(long number, const Date& date, const TimeOfDay& time);
std::string rollEntry(Amount amount);  // the picture and its blank
std::string rollTotal(Amount total);
std::string rollPrinted(std::string_view label);
std::string rollEnd(long number, bool totalled);
std::string rollCutShort(long number, bool totalled, bool endsLine);

// One block as read back.
struct KeptTape {
    long number = 0;
    std::string begun;                 // "MM-DD-YYYY HH:MM:SS"
    std::vector<std::string> entries;  // the whole entries, as the picture wrote them
    std::string total;                 // the total line's amount; empty when not totalled
    std::vector<std::string> labels;   // one for each printout, in order
    bool closed = false;
    bool cutShort = false;
};

// Reads a roll a piece at a time (lines may be split between pieces).
class RollReader {
public:
    // keepTapes: gather every block; otherwise only what taking the roll needs.
    explicit RollReader(bool keepTapes) : keep_(keepTapes) {}
    void read(std::string_view bytes);
    void end();  // the last line, even without its line end

    long lastNumber() const { return lastNumber_; }
    bool lastOpen() const { return open_; }
    bool lastTotalled() const { return totalled_; }
    bool endsLine() const { return endsLine_; }
    std::vector<KeptTape>& tapes() { return tapes_; }

private:
    void line(std::string_view text);

    bool keep_;
    std::string partial_;
    long lastNumber_ = 0;
    bool open_ = false;
    bool totalled_ = false;
    bool endsLine_ = true;
    std::vector<KeptTape> tapes_;
};

// The listing of calcmain --tapes: a heading line, then one line for each tape.
std::string tapesListing(const std::vector<KeptTape>& tapes);
// Tape number from the tapes, laid out as its printout (CR LF line ends), with the label of its
// last printout and the date it was begun; empty when there is no such tape.
std::string tapeReprint(const std::vector<KeptTape>& tapes, long number);

}  // namespace calc
