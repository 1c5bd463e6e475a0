#pragma once
// Files read and written on a shared machine: only regular files are read, and no further than
// a bound; a write never goes through a link; a call interrupted by a signal is made again.
// The system calls go through systemCalls() (platform/system_calls.hpp).
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace calc {

// The most bytes read from one file; past it the file counts as ended.
inline constexpr std::size_t FileReadLimit = std::size_t{1} << 20;

// A file opened for reading, taken a byte at a time from pieces read as they are needed.
class FileReader {
public:
    FileReader() = default;
    ~FileReader() { close(); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Returns 0 or the failure's errno. Anything but a regular file (a FIFO, a device, a folder)
    // gives ENOENT, as a missing file does; a symlink to a regular file is read. No open waits.
    int open(const std::string& path, std::size_t limit = FileReadLimit);
    // The byte at the reading place, or -1 at the end of the file or of the bound, or on an error.
    int peek() { return pos_ < end_ ? static_cast<unsigned char>(piece_[pos_]) : refill(); }
    int get() {
        const int c = peek();
        if (c >= 0) ++pos_;
        return c;
    }
    // The errno of a failed read, 0 when none failed.
    int error() const { return error_; }
    void close();

private:
    int refill();

    int fd_ = -1;
    int error_ = 0;
    bool ended_ = false;
    std::size_t limit_ = 0;
    std::size_t taken_ = 0;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    char piece_[4096];
};

// Replaces name in folder with bytes, written to a temporary "<name>.<pid>.<n>.tmp" beside it
// that is renamed over it, so that the file is always whole. A folder that takes no new file
// has an existing regular file with no other name written in place, never through a link. A
// file that may not be written is left alone. The temporary file is removed on failure and
// when SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the process while it exists. Returns 0 or the
// failure's errno; a link, FIFO or device in place gives EACCES.
int replaceFile(const std::string& folder, std::string_view name, std::string_view bytes);

// Files bytes in folder as a new file "<stem><N><suffix>", N the first number from 1 whose
// name is free; an existing file or link of a name is never replaced nor followed. The bytes
// are written whole and made durable in an unnamed file (O_TMPFILE; where the file system lacks
// it, a temporary name removed on failure and on an ending signal), which then gets its name,
// and the folder is made durable after. The mode is 0666 less the umask. Returns 0 and the
// number in *number, or the failure's errno; nothing is left behind on a failure.
int fileNumbered(const std::string& folder, std::string_view stem, std::string_view suffix, std::string_view bytes,
                 long* number);

}  // namespace calc
