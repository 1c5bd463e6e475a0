#include "profit/text_page.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "console/error.hpp"
#include "console/file_path.hpp"

namespace calc {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The most of one line that is kept: a whole screen of cells. The rest of a longer line is
// skipped, so that one endless line neither fills the memory nor keeps the page busy.
constexpr std::size_t LongestLine = 25 * 80;

// The next line without its line end (LF or CR LF); the bytes are kept as they are.
// Raises 62 when the file has no more lines.
std::string readTextLine(std::FILE* file) {
    std::string line;
    std::size_t length = 0;
    int c = 0;
    int last = 0;
    while ((c = getc_unlocked(file)) != EOF && c != '\n') {
        if (length++ < LongestLine) line += static_cast<char>(c);
        last = c;
    }
    if (c == EOF && length == 0) raiseError(err::InputPastEnd);
    if (c == '\n' && last == '\r' && length <= LongestLine) line.pop_back();
    return line;
}

}  // namespace

void textPage(Session& s, std::string_view fileName, std::span<std::string> table, int column) {
    errno = 0;
    File file(std::fopen(inFolder(s.folder, fileName).c_str(), "rb"), &std::fclose);
    if (!file) raiseError(errno != 0 ? diskErrorCode(errno) : err::FileNotFound);
    for (auto& line : table) line = readTextLine(file.get());
    file.reset();
    int row = 1;
    for (const auto& line : table) {
        s.console.placeCursor(row++, column);
        s.console.writeText(line, LineEnd::No);
    }
}

}  // namespace calc
