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
    if (c == EOF && length == 0) raise(err::InputPastEnd);
    if (c == '\n' && last == '\r' && length <= LongestLine) line.pop_back();
    return line;
}


File openPage(const std::string& path) {
    errno = 0;
    File file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) raise(errno != 0 ? diskErrorCode(errno) : err::FileNotFound);
    return file;
}

// The page from the first of the session's page folders that has it. Only a missing page
// falls through to the next folder; any other failure is the user's to see.
File openFirstPage(const Session& s, std::string_view fileName) {
    const auto& folders = s.pageFolders;
    for (std::size_t i = 0; i + 1 < folders.size(); ++i) {
        try {
            return openPage(inFolder(folders[i], fileName));
        } catch (const RaisedError& e) {
            if (e.code() != err::FileNotFound) throw;
        }
    }
    return openPage(inFolder(folders.empty() ? s.folder : folders.back(), fileName));
}

}  // namespace

void textPage(Session& s, std::string_view fileName, std::span<std::string> table, int column) {
    File file = openFirstPage(s, fileName);
    for (auto& line : table) line = readTextLine(file.get());
    file.reset();
    int row = 1;
    for (const auto& line : table) {
        s.console.placeCursor(row++, column);
        s.console.writeText(line, LineEnd::No);
    }
}

}  // namespace calc
