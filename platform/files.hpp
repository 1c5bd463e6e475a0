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

// The numbered files "<stem>N<suffix>" of one folder, as one run files them: the number the
// next one is tried under (0 until the run's first filing finds it), and the way that works in
// that folder's file system.
struct NumberedFiles {
    std::string stem;
    std::string suffix;
    long next = 0;
    enum Way { Unnamed, Renamed, InPlace } way = Unnamed;
};

// Files bytes as a new numbered file in the folder held open as folderFd: under the number after
// the highest one the folder holds, found with one pass over it at the first filing (which also
// removes the hidden temporaries that killed runs left there, never one a live run is writing;
// in a folder where temporaries are made, a pass at each filing removes them);
// from then on under the number after the last one filed, passing by any taken meanwhile. An
// existing file or link of a name is never replaced nor followed. The bytes are written whole
// and made durable before the file gets its name: in an unnamed file (O_TMPFILE) linked to it;
// where unnamed files or links are refused, in a hidden temporary ".<stem><pid>.K.tmp" renamed
// to it without replacing anything; where even that is refused, under the name itself, created
// new and removed again when writing fails (a kill in the middle alone can leave it partial).
// The folder is made durable after. The mode is 0666 less the umask. Returns 0 and the number
// in *number, or the failure's errno; nothing is left behind on a failure.
int fileNumbered(int folderFd, NumberedFiles& files, std::string_view bytes, long* number);

}  // namespace calc
