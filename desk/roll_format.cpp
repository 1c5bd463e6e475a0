#include "desk/roll_format.hpp"

#include <cstdint>
#include <cstdio>

#include "console/number.hpp"
#include "desk/printer.hpp"

namespace calc {

namespace {

constexpr std::string_view Heading = "TAPE ";
constexpr std::string_view Begun = "  BEGUN ";
constexpr std::string_view TotalLine = "TOTAL: ";
constexpr std::string_view PrintedLine = "PRINTED: ";
constexpr std::string_view NotTotalled = "NOT TOTALLED";
constexpr std::string_view EndLine = "END OF TAPE ";
constexpr std::string_view CutShort = ", CUT SHORT";

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The leading number of the text, 0 when none.
long leadingNumber(std::string_view text) {
    long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || n > 100'000'000) break;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Bytes from a file shown on a terminal or a printer: anything but 32-126 becomes "?".
std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c < 32 || c > 126) c = '?';
    return out;
}

// The value an entry shows ("%" marks one too wide for the picture).
Amount shownValue(std::string_view field) {
    if (!field.empty() && field.front() == '%') field.remove_prefix(1);
    return numericValue(stripCommas(field));
}

// The printer channel's bytes, gathered.
class TextPort : public PrinterPort {
public:
    int send(std::uint8_t byte) override {
        bytes.push_back(static_cast<char>(byte));
        return 0;
    }
    std::string bytes;
};

}  // namespace

std::string rollFileName(int year, int month) {
    char name[32];
    std::snprintf(name, sizeof name, "tapes-%04d-%02d.txt", year % 10000, month % 100);
    return name;
}

bool readMonth(std::string_view text, int& year, int& month) {
    if (text.size() != 7 || text[4] != '-') return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 4 && (text[i] < '0' || text[i] > '9')) return false;
    year = static_cast<int>(leadingNumber(text.substr(0, 4)));
    month = static_cast<int>(leadingNumber(text.substr(5, 2)));
    return month >= 1 && month <= 12;
}

std::string rollHeading(long number, const Date& date, const TimeOfDay& time) {
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", time.hour % 100, time.minute % 100, time.second % 100);
    return std::string(Heading) + std::to_string(number) + std::string(Begun) + dateText(date) + " " + clock + "\n";
}

std::string rollEntry(Amount amount) { return formatPicture(amount, RollEntryPicture) + " "; }

std::string rollTotal(Amount total) { return std::string(TotalLine) + formatPicture(total, RollTotalPicture) + "\n"; }

std::string rollPrinted(std::string_view label) { return std::string(PrintedLine) + printable(label) + "\n"; }

std::string rollEnd(long number, bool totalled) {
    return (totalled ? std::string() : std::string(NotTotalled) + "\n") + std::string(EndLine) + std::to_string(number) + "\n";
}

std::string rollCutShort(long number, bool totalled, bool endsLine) {
    std::string end = rollEnd(number, totalled);
    end.insert(end.size() - 1, CutShort);
    return (endsLine ? "" : "\n") + end;
}

void RollReader::read(std::string_view bytes) {
    if (bytes.empty()) return;
    endsLine_ = bytes.back() == '\n';
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        if (nl == std::string_view::npos) {
            partial_.append(bytes);
            return;
        }
        if (partial_.empty()) {
            line(bytes.substr(0, nl));
        } else {
            partial_.append(bytes.substr(0, nl));
            line(partial_);
            partial_.clear();
        }
        bytes.remove_prefix(nl + 1);
    }
}

void RollReader::end() {
    if (partial_.empty()) return;
    line(partial_);
    partial_.clear();
}

void RollReader::line(std::string_view text) {
    if (startsWith(text, Heading)) {
        open_ = true;
        totalled_ = false;
        const long number = leadingNumber(text.substr(Heading.size()));
        if (number > lastNumber_) lastNumber_ = number;
        if (keep_) {
            KeptTape& tape = tapes_.emplace_back();
            tape.number = number;
            if (const std::size_t at = text.find(Begun); at != std::string_view::npos)
                tape.begun = printable(text.substr(at + Begun.size(), 19));
        }
        return;
    }
    if (!open_) return;  // nothing of a block: not ours to read
    KeptTape* tape = keep_ ? &tapes_.back() : nullptr;
    if (startsWith(text, TotalLine)) {
        totalled_ = true;
        if (tape) tape->total = printable(text.substr(TotalLine.size()));
    } else if (startsWith(text, PrintedLine)) {
        if (tape) tape->labels.push_back(printable(text.substr(PrintedLine.size())));
    } else if (startsWith(text, EndLine)) {
        open_ = false;
        if (tape) {
            tape->closed = true;
            tape->cutShort = text.find(CutShort) != std::string_view::npos;
        }
    } else if (tape && text != NotTotalled) {
        // Entries: a field of the picture's width, or one too wide ("%", the number and its
        // trailing blank), each followed by the blank that says it is whole.
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = at + RollEntryPicture.size();
            if (text[at] == '%') {
                end = text.find(' ', at);
                if (end != std::string_view::npos) ++end;
            }
            if (end == std::string_view::npos || end >= text.size() || text[end] != ' ') break;
            tape->entries.push_back(printable(text.substr(at, end - at)));
            at = end + 1;
        }
    }
}

std::string tapesListing(const std::vector<KeptTape>& tapes) {
    std::string out = "TAPE  BEGUN                ENTRIES            TOTAL  PRINTED AS\n";
    char row[96];
    for (const KeptTape& tape : tapes) {
        const std::string total = tape.total.empty() ? "NOT TOTALLED" : tape.total;
        std::snprintf(row, sizeof row, "%4ld  %-19s  %7zu  %15s", tape.number, tape.begun.c_str(), tape.entries.size(),
                      total.c_str());
        out += row;
        const char* gap = "  ";
        for (const std::string& label : tape.labels) {
            out += gap;
            out += "\"" + label + "\"";
            gap = ", ";
        }
        if (!tape.closed) out += tape.labels.empty() ? "  (open or cut short)" : ", (open or cut short)";
        out += "\n";
    }
    return out;
}

std::string tapeReprint(const std::vector<KeptTape>& tapes, long number) {
    const KeptTape* tape = nullptr;
    for (const KeptTape& t : tapes)
        if (t.number == number) tape = &t;  // the last of the number, should a roll hold two
    if (tape == nullptr) return {};
    TextPort port;
    PrinterChannel printer(port);
    printer.printerWrite(tape->labels.empty() ? std::string() : tape->labels.back());
    printer.printerLineEnd();
    printer.printerLineEnd();
    // As the printout: the 60 lines, those not typed as 0; a line of five that starts with 0 ends them.
    const std::string zero = formatPicture(0, RollEntryPicture);
    constexpr int Lines = 60 / RollEntriesPerLine;
    for (int line = 0; line < Lines; ++line) {
        const std::size_t first = static_cast<std::size_t>(line * RollEntriesPerLine);
        if (line > 0 && (first >= tape->entries.size() || shownValue(tape->entries[first]) == 0)) break;
        for (std::size_t k = first; k < first + RollEntriesPerLine; ++k)
            printer.printerWrite(k < tape->entries.size() ? tape->entries[k] : zero);
        printer.printerLineEnd();
    }
    printer.printerLineEnd();
    printer.printerWrite("TOTAL: ");
    if (!tape->total.empty()) {
        printer.printerWrite(tape->total);
    } else {
        Extended sum = 0;
        for (const std::string& entry : tape->entries) sum += shownValue(entry);
        printer.printerWrite(formatPicture(static_cast<Amount>(sum), RollTotalPicture));
    }
    printer.printerTab(50);
    printer.printerWrite("DATE: ");
    printer.printerWrite(tape->begun.substr(0, 10));
    printer.printerLineEnd();
    printer.printerLineEnd();
    return port.bytes;
}

}  // namespace calc
