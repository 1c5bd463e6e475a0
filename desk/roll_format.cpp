/*
 * Writes and reads the kept tapes' text. The builders return each line of a block, and
 * headingParts parses every heading for readHeading and LastHeading. RollReader turns pieces of
 * bytes into lines and lines into KeptTape blocks. It hands each block to its callback when the
 * next heading, an end line or end() closes it. LastHeading reads backwards and BlockEnd forwards,
 * both in fixed arrays without allocating. rollBlock turns an open tape's own file into a numbered
 * block, and the listing and reprint show a KeptTape; the reprint runs the printout layout through
 * a PrinterChannel whose port only gathers bytes.
 */
#include "desk/roll_format.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "console/number.hpp"
#include "desk/printer.hpp"
#include "desk/tape_printout.hpp"

namespace calc {

namespace {

constexpr std::string_view Heading = "TAPE ";
constexpr std::string_view OpenHeading = "OPEN TAPE";
constexpr std::string_view Begun = "  BEGUN ";
constexpr std::string_view Id = "  ID ";
constexpr std::string_view TotalLine = "TOTAL: ";
constexpr std::string_view PrintedLine = "PRINTED: ";    // before printouts kept their date
constexpr std::string_view PrintedOnLine = "PRINTED ";   // "PRINTED MM-DD-YYYY: label"
constexpr std::string_view NotTotalled = "NOT TOTALLED";
constexpr std::string_view EndLine = "END OF TAPE";
constexpr std::string_view NumberedEndLine = "END OF TAPE ";
constexpr std::string_view CutShort = ", CUT SHORT";
// A heading whose ID is longer than this is not read as a heading.
constexpr std::size_t IdLimit = 48;

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number written in the digits; 0 when they are none, too many or not all digits.
long numberIn(std::string_view digits) {
    // At most nine digits keep n below 1,000,000,000, within even a 32-bit long.
    if (digits.empty() || digits.size() > 9) return 0;
    long n = 0;
    for (const char c : digits) {
        if (!isDigit(c)) return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Whether text has the shape of the pattern, where 9 stands for a digit.
bool shaped(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (pattern[i] == '9' ? !isDigit(text[i]) : text[i] != pattern[i]) return false;
    return true;
}

constexpr std::string_view BegunShape = "99-99-9999 99:99:99";
constexpr std::string_view DateShape = "99-99-9999";

// Bytes from a file shown on a terminal or a printer: anything but 32-126 becomes "?".
std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c < 32 || c > 126) c = '?';
    return out;
}

// The value an entry shows ("%" marks one too wide for the picture).
Amount shownValue(std::string_view field) {
    // Only one leading "%" is dropped, then the commas, before the text is read as a number.
    if (!field.empty() && field.front() == '%') field.remove_prefix(1);
    return numericValue(stripCommas(field));
}

// The printer channel's bytes, gathered.
class TextPort : public PrinterPort {
public:
    int send(std::uint8_t byte) override {
        bytes.push_back(static_cast<char>(byte));
        // Never reports an error, so tapeReprint's channel never raises.
        return 0;
    }
    std::string bytes;
};

}  // namespace

std::string rollFileName(int year, int month) {
    char name[32];
    // The modulos keep the fields to four and two digits within the 32-byte buffer: 2026 and 12
    // give "tapes-2026-12.txt".
    std::snprintf(name, sizeof name, "tapes-%04d-%02d.txt", year % 10000, month % 100);
    return name;
}

bool readMonth(std::string_view text, int& year, int& month) {
    // The shape check comes first, so each numberIn sees only digits. Months 00 and 13 are
    // refused, while any year from 0000 to 9999 is taken.
    if (!shaped(text, "9999-99")) return false;
    year = static_cast<int>(numberIn(text.substr(0, 4)));
    month = static_cast<int>(numberIn(text.substr(5, 2)));
    return month >= 1 && month <= 12;
}

std::string begunText(const Date& date, const TimeOfDay& time) {
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", time.hour % 100, time.minute % 100, time.second % 100);
    return dateText(date) + " " + clock;
}

std::string openTapeHeading(const Date& date, const TimeOfDay& time) {
    return std::string(OpenHeading) + std::string(Begun) + begunText(date, time) + "\n";
}

std::string rollHeading(long number, std::string_view begun, std::string_view id) {
    return std::string(Heading) + std::to_string(number) + rollHeadingAfterNumber(begun, id);
}

std::string rollEntry(Amount amount) { return formatPicture(amount, TapeAmountPicture) + " "; }

std::string rollTotal(Amount total) { return std::string(TotalLine) + formatPicture(total, TapeTotalPicture) + "\n"; }

std::string rollPrinted(const Date& date, std::string_view label) {
    return std::string(PrintedOnLine) + dateText(date) + ": " + printable(label) + "\n";
}

std::string openTapeEnd(bool totalled, int onLine) {
    // With entries on the unfinished line, a line end closes it first. Then comes NOT TOTALLED
    // when untotalled, then the unnumbered end line.
    return (onLine > 0 ? "\n" : "") + (totalled ? std::string() : std::string(NotTotalled) + "\n") + std::string(OpenTapeEndLine);
}

std::string rollEnd(long number, bool totalled) {
    return (totalled ? std::string() : std::string(NotTotalled) + "\n") + std::string(NumberedEndLine) +
           std::to_string(number) + "\n";
}

std::string rollCutShort(long number, bool totalled, bool endsLine) {
    std::string end = rollEnd(number, totalled);
    // rollEnd always ends in a line end, so the insertion lands before it: "END OF TAPE 3, CUT
    // SHORT\n".
    end.insert(end.size() - 1, CutShort);
    // When the body stops mid-line, a line end first puts the end line on a line of its own.
    return (endsLine ? "" : "\n") + end;
}

namespace {

// A heading line of the exact form taken apart, allocating nothing; number 0 for an open tape's.
bool headingParts(std::string_view line, long& numberOut, std::string_view& begunOut, std::string_view& idOut) {
    long number = 0;
    if (startsWith(line, OpenHeading)) {
        line.remove_prefix(OpenHeading.size());
    } else if (startsWith(line, Heading)) {
        line.remove_prefix(Heading.size());
        std::size_t digits = 0;
        while (digits < line.size() && isDigit(line[digits])) ++digits;
        number = numberIn(line.substr(0, digits));
        // number <= 0 is tested first, so line[0] is read only when digits were found. The
        // leading-zero test refuses "TAPE 03", and numberIn's 0 refuses more than nine digits.
        if (number <= 0 || line[0] == '0') return false;
        line.remove_prefix(digits);
    } else {
        return false;
    }
    if (!startsWith(line, Begun)) return false;
    line.remove_prefix(Begun.size());
    if (line.size() < BegunShape.size() || !shaped(line.substr(0, BegunShape.size()), BegunShape)) return false;
    const std::string_view begun = line.substr(0, BegunShape.size());
    line.remove_prefix(BegunShape.size());
    std::string_view id;
    if (!line.empty()) {
        // Only a numbered heading may carry an ID; an open tape's heading must end right after its
        // begun time. ID characters are digits, "-" and a to z.
        if (number == 0 || !startsWith(line, Id)) return false;
        id = line.substr(Id.size());
        if (id.empty() || id.size() > IdLimit) return false;
        for (const char c : id)
            if (!isDigit(c) && c != '-' && (c < 'a' || c > 'z')) return false;
    }
    // The outputs change only on success. begunOut and idOut view into line, so they last only as
    // long as its bytes.
    numberOut = number;
    begunOut = begun;
    idOut = id;
    return true;
}

// The number's digits into out, allocating nothing: how many.
std::size_t digitsInto(char* out, std::size_t size, long number) {
    char reversed[24];
    std::size_t n = 0;
    // A do-while, so that 0 still yields "0".
    do {
        reversed[n++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && n < sizeof reversed);
    // 0 when the digits do not fit, which joinInto takes as failure.
    if (n > size) return 0;
    for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

// The texts one after another into out, allocating nothing; 0 when they do not fit.
std::size_t joinInto(char* out, std::size_t size, std::string_view first, long number, std::string_view last) {
    // On failure out may already hold part of the text; only the returned length says what is
    // valid.
    if (first.size() > size) return 0;
    first.copy(out, first.size());
    const std::size_t digits = digitsInto(out + first.size(), size - first.size(), number);
    const std::size_t used = first.size() + digits;
    if (digits == 0 || last.size() > size - used) return 0;
    last.copy(out + used, last.size());
    return used + last.size();
}

}  // namespace

bool readHeading(std::string_view line, RollHeading& heading) {
    long number = 0;
    std::string_view begun, id;
    if (!headingParts(line, number, begun, id)) return false;
    heading.number = number;
    heading.begun = std::string(begun);
    heading.id = std::string(id);
    return true;
}

std::string rollHeadingAfterNumber(std::string_view begun, std::string_view id) {
    // With an empty id the "  ID" part is left out entirely.
    return std::string(Begun) + std::string(begun) + (id.empty() ? std::string() : std::string(Id) + std::string(id)) + "\n";
}

std::size_t rollHeadingInto(char* out, std::size_t size, long number, std::string_view afterNumber) {
    return joinInto(out, size, Heading, number, afterNumber);
}

std::size_t rollEndInto(char* out, std::size_t size, long number) {
    return joinInto(out, size, NumberedEndLine, number, "\n");
}

void RollReader::read(std::string_view bytes) {
    if (bytes.empty()) return;
    // Only the latest non-empty piece decides endsLine.
    endsLine_ = bytes.back() == '\n';
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, nl);
        // Checked before anything is appended, so partial_ never exceeds RollLineLimit. From then
        // on the line's bytes are dropped until its line end.
        if (!overlong_ && partial_.size() + piece.size() > RollLineLimit) {
            overlong_ = true;
            partial_.clear();
        }
        if (nl == std::string_view::npos) {
            if (!overlong_) partial_.append(piece);
            return;
        }
        if (overlong_) {
            // The overlong line's end is reached, and its text never goes to line().
            overlong_ = false;  // the junk line ends here
        } else if (partial_.empty()) {
            // A line wholly inside this piece goes to line() as a view, without copying.
            line(piece);
        } else {
            partial_.append(piece);
            line(partial_);
            partial_.clear();
        }
        bytes.remove_prefix(nl + 1);
    }
}

void RollReader::end() {
    // An overlong last line is dropped. The block still open is then handed on, even without its
    // end line.
    if (!partial_.empty() && !overlong_) line(partial_);
    partial_.clear();
    overlong_ = false;
    handOn();
}

void RollReader::handOn() {
    // inBlock_ is cleared after the call, so a block is handed on once, though a heading, its end
    // line and end() may each call this.
    if (inBlock_ && each_) each_(tape_);
    inBlock_ = false;
}

void RollReader::line(std::string_view text) {
    // A heading ends whatever block is open, handing it on first, and starts a fresh KeptTape.
    // Open headings, with number 0, never raise lastNumber_.
    if (RollHeading heading; readHeading(text, heading)) {
        handOn();
        inBlock_ = open_ = true;
        totalled_ = false;
        if (heading.number > lastNumber_) lastNumber_ = heading.number;
        tape_ = KeptTape{};
        tape_.number = heading.number;
        tape_.begun = heading.begun;
        tape_.id = heading.id;
        return;
    }
    // Lines before the first heading, or after an end line, are skipped.
    if (!open_) return;  // nothing of a block: not ours to read
    if (startsWith(text, TotalLine)) {
        totalled_ = true;
        tape_.total = printable(text.substr(TotalLine.size()));
    } else if (startsWith(text, PrintedLine) ||
               (startsWith(text, PrintedOnLine) && shaped(text.substr(PrintedOnLine.size(), DateShape.size()), DateShape) &&
                text.substr(PrintedOnLine.size() + DateShape.size(), 2) == ": ")) {
        // Reached for "PRINTED: label" or "PRINTED MM-DD-YYYY: label". The date shape is tested
        // before ": ", so that substr runs only on a line holding the whole date, and the dated
        // label starts 8 + 10 + 2 = 20 bytes in.
        const bool dated = !startsWith(text, PrintedLine);
        const std::size_t labelAt = dated ? PrintedOnLine.size() + DateShape.size() + 2 : PrintedLine.size();
        tape_.printedOn = dated ? std::string(text.substr(PrintedOnLine.size(), DateShape.size())) : std::string();
        tape_.lastLabel = printable(text.substr(labelAt));
        // labels stops at LabelsKept while printouts counts every one, which the listing shows as
        // "...".
        if (tape_.labels.size() < KeptTape::LabelsKept) tape_.labels.push_back(tape_.lastLabel);
        ++tape_.printouts;
    } else if (startsWith(text, EndLine)) {
        open_ = false;
        tape_.closed = true;
        // ", CUT SHORT" counts anywhere on the end line.
        tape_.cutShort = text.find(CutShort) != std::string_view::npos;
        handOn();
    } else if (text != NotTotalled) {
        // Entries: a field of the picture's width, or one too wide ("%", the number and its
        // trailing blank), each followed by the blank that says it is whole.
        std::size_t at = 0;
        while (at < text.size()) {
            // A plain field is the picture's width. A "%" field runs through the first blank after
            // it, so that blank belongs to the field and another must follow.
            std::size_t end = at + TapeAmountPicture.size();
            if (text[at] == '%') {
                end = text.find(' ', at);
                if (end != std::string_view::npos) ++end;
            }
            // An entry without its following blank is not whole yet, so the scan stops and nothing
            // after it on the line is read.
            if (end == std::string_view::npos || end >= text.size() || text[end] != ' ') break;
            const std::string_view field = text.substr(at, end - at);
            const Amount value = shownValue(field);
            ++tape_.entryCount;
            tape_.sum += value;
            // lastNotZero holds the entry's ordinal, counted from 1, not an index into entries.
            if (value != 0) tape_.lastNotZero = tape_.entryCount;
            // entries stops at TapeLines, while entryCount and sum take every whole entry.
            if (tape_.entries.size() < static_cast<std::size_t>(TapeLines)) tape_.entries.push_back(printable(field));
            at = end + 1;
        }
    }
}

// Pieces come from the roll's end backwards. Lines are checked from the piece's last line end
// toward its start, so the first heading found is the last in the roll. The text before the
// piece's first line end belongs to a line that begins in an earlier piece, and is kept in carry_
// until that beginning arrives.
bool LastHeading::readBack(std::string_view piece, long long at) {
    if (found_) return true;
    // The line running on past the piece's last line end is whole now: its start is known.
    std::size_t end = piece.size();
    for (std::size_t nl = piece.rfind('\n'); nl != std::string_view::npos; nl = nl == 0 ? std::string_view::npos : piece.rfind('\n', nl - 1)) {
        const std::string_view line = piece.substr(nl + 1, end - nl - 1);
        const long long lineAt = at + static_cast<long long>(nl) + 1;
        // The piece's last line runs on into the carry from the piece read before, so it is
        // checked joined with it; the carry is used up either way.
        if (end == piece.size()) {
            if (!carryTooLong_ && line.size() + carryLength_ <= RollLineLimit) {
                line.copy(joined_.data(), line.size());
                std::copy_n(carry_.data(), carryLength_, joined_.data() + line.size());
                if (check(std::string_view(joined_.data(), line.size() + carryLength_), lineAt)) return true;
            }
            carryLength_ = 0;
            carryTooLong_ = false;
        } else if (check(line, lineAt)) {
            return true;
        }
        end = nl;
    }
    // The piece's first line: its start is further back, or at the roll's start.
    const std::string_view first = piece.substr(0, end);
    const std::size_t kept = end == piece.size() ? carryLength_ : 0;
    // A line end in this piece began a new line, so an earlier overlong carry no longer applies.
    if (end != piece.size()) carryTooLong_ = false;
    if (carryTooLong_ || first.size() + kept > RollLineLimit) {
        carryLength_ = 0;
        carryTooLong_ = true;
    } else {
        // Prepends first to the carry, using copy_backward because the shifted range overlaps its
        // source.
        std::copy_backward(carry_.data(), carry_.data() + kept, carry_.data() + kept + first.size());
        first.copy(carry_.data(), first.size());
        carryLength_ = kept + first.size();
    }
    // At offset 0 the carried text starts the roll, so it is a whole line.
    return at == 0 && !carryTooLong_ && check(std::string_view(carry_.data(), carryLength_), 0);
}

bool LastHeading::check(std::string_view line, long long at) {
    long number = 0;
    std::string_view begun, id;
    // An open tape's heading, number 0, does not count.
    if (line.size() > RollLineLimit || !headingParts(line, number, begun, id) || number == 0) return false;
    found_ = true;
    at_ = at;
    number_ = number;
    return true;
}

void BlockEnd::read(std::string_view piece) {
    if (piece.empty()) return;
    endsLine_ = piece.back() == '\n';
    for (const char c : piece) {
        if (c == '\n') {
            startLength_ = 0;
            continue;
        }
        if (startLength_ < start_.size()) start_[startLength_] = c;
        // Only the first 16 bytes of a line are stored, but startLength_ counts the whole line.
        // When the count reaches 11 the line is tested, so "END OF TAPE 3" closes too, and closed_
        // is never cleared once set.
        if (++startLength_ == EndLine.size() && std::string_view(start_.data(), EndLine.size()) == EndLine) closed_ = true;
    }
}

std::string rollBlock(std::string_view tapeFile, long number, std::string_view id) {
    const std::size_t nl = tapeFile.find('\n');
    RollHeading heading;
    // The file must start with a whole open-tape heading line; anything else gives an empty
    // result.
    if (nl == std::string_view::npos || !readHeading(tapeFile.substr(0, nl), heading) || heading.number != 0) return {};
    std::string_view body = tapeFile.substr(nl + 1);
    const std::string_view closedEnd = OpenTapeEndLine;
    std::string block = rollHeading(number, heading.begun, id);
    // Closed means the body ends with "END OF TAPE\n" starting a line. A longer end line, such as
    // a numbered one, does not match.
    const bool closed = body.size() >= closedEnd.size() && body.substr(body.size() - closedEnd.size()) == closedEnd &&
                        (body.size() == closedEnd.size() || body[body.size() - closedEnd.size() - 1] == '\n');
    if (closed) {
        body.remove_suffix(closedEnd.size());
        // The unnumbered end is replaced by the numbered one, so n = 3 gives "END OF TAPE 3\n",
        // keeping any NOT TOTALLED line before it.
        return block + std::string(body) + std::string(NumberedEndLine) + std::to_string(number) + "\n";
    }
    RollReader reader;
    // The reader takes the whole file, heading included, to learn whether it was totalled.
    reader.read(tapeFile);
    reader.end();
    // An empty body counts as ending a line, since the heading's own line end precedes it.
    return block + std::string(body) + rollCutShort(number, reader.lastTotalled(), body.empty() || body.back() == '\n');
}

std::string tapesListingHeading() { return "TAPE  BEGUN                ENTRIES            TOTAL  PRINTED AS\n"; }

std::string tapesListingLine(const KeptTape& tape) {
    char row[96];
    const std::string total = tape.total.empty() ? "NOT TOTALLED" : tape.total;
    // Tapes not yet in the roll show "-" where the number would be.
    char number[16] = "   -";
    if (tape.state == KeptTape::State::InRoll) std::snprintf(number, sizeof number, "%4ld", tape.number);
    // Fixed widths: 4 for the number, 19 for the begun time, 7 for the count and 15 for the total.
    std::snprintf(row, sizeof row, "%s  %-19s  %7zu  %15s", number, tape.begun.c_str(), tape.entryCount, total.c_str());
    std::string out = row;
    const char* gap = "  ";
    for (const std::string& label : tape.labels) {
        out += gap;
        out += "\"" + label + "\"";
        gap = ", ";
    }
    // More printouts than kept labels ends the list with "...".
    if (tape.printouts > tape.labels.size()) out += std::string(gap) + "...";
    const char* state = nullptr;
    if (tape.state == KeptTape::State::Open) state = "(open)";
    else if (tape.state == KeptTape::State::Ended) state = tape.closed ? "(ended, not yet in the roll)" : "(cut short)";
    else if (!tape.closed) state = "(open or cut short)";
    else if (tape.cutShort) state = "(cut short)";
    // The state joins the labels as one more item after ", ", or follows the row after two blanks
    // when there are none.
    if (state != nullptr) out += (tape.labels.empty() ? "  " : ", ") + std::string(state);
    return out + "\n";
}

std::string tapeReprint(const KeptTape& tape) {
    TextPort port;
    PrinterChannel printer(port);
    std::string total = tape.total;
    // When the tape is untotalled, the sum of the entries as shown is put through the total
    // picture and marked NOT TOTALLED.
    if (total.empty()) total = formatPicture(static_cast<Amount>(tape.sum), TapeTotalPicture) + " NOT TOTALLED";
    // Without a printout date, the first ten characters of begun are used, which are its
    // MM-DD-YYYY date.
    const std::string date = tape.printedOn.empty() ? tape.begun.substr(0, DateShape.size()) : tape.printedOn;
    printTapeLayout(printer, TapePrintout{tape.lastLabel, &tape.entries, tape.lastNotZero, total, date});
    return port.bytes;
}

}  // namespace calc
