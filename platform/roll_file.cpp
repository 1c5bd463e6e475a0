#include "platform/roll_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/file_path.hpp"
#include "platform/files.hpp"
#include "platform/system_calls.hpp"

namespace calc {

namespace {

constexpr long PauseNs = 20'000'000;

// Reads the roll's last block, from its last heading to the end, into reader: 0 or the errno.
// Read from the end backwards, so taking the roll costs the size of one block, not of a month.
int readLastBlock(int fd, RollReader& reader) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return errno;
    constexpr off_t Piece = 16 * 1024;
    std::string tail;
    for (off_t at = st.st_size; at > 0;) {
        const off_t n = at < Piece ? at : Piece;
        at -= n;
        std::string piece(static_cast<std::size_t>(n), '\0');
        for (off_t got = 0; got < n;) {
            const ssize_t r = retryingInterrupted([&] {
                return ::pread(fd, piece.data() + got, static_cast<std::size_t>(n - got), at + got);
            });
            if (r < 0) return errno;
            if (r == 0) return EIO;  // cut while read: the roll is not ours alone
            got += r;
        }
        tail.insert(0, piece);
        if (tail.size() > RollReadLimit) return EFBIG;
        if (const std::size_t heading = tail.rfind("\nTAPE "); heading != std::string::npos) {
            tail.erase(0, heading + 1);
            break;
        }
    }
    reader.read(tail);
    reader.end();
    return 0;
}

}  // namespace

long RollFile::take(int year, int month, bool wait) {
    letGo();
    error_ = 0;
    name_ = rollFileName(year, month);
    // In the folder held, never through a link, never waiting on a FIFO, never replacing what is there.
    const int folderFd = folder_.descriptor();
    shown_ = realPathOf(folder_);
    const int fd = folderFd < 0 ? -1 : retryingInterrupted([&] {
        return systemCalls().openat(folderFd, name_.c_str(),
                                    O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    });
    if (fd < 0) {
        error_ = errno;
        return Failed;
    }
    struct stat st{};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = EACCES;
    } else if (st.st_uid != ::geteuid()) {
        error = EPERM;  // another user's file: our tapes are not written into it
    } else if (retryingInterrupted([&] { return ::fcntl(fd, F_SETFL, O_APPEND); }) != 0) {
        error = errno;
    }
    // The roll for this run alone; a run that holds it has a block open.
    const long long deadline = nowMs() + (wait ? waitMs : 0);
    bool locked = false;
    while (error == 0 && !locked) {
        if (retryingInterrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
            locked = true;
        } else if (errno != EWOULDBLOCK) {
            error = errno;
        } else if (nowMs() >= deadline) {
            ::close(fd);
            return Busy;
        } else {
            sleepFor(PauseNs);
        }
    }
    // Read through a descriptor of its own, checked to be the same file.
    RollReader reader(false);
    if (error == 0) {
        const int in = retryingInterrupted([&] {
            return systemCalls().openat(folderFd, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
        });
        struct stat seen{};
        if (in < 0) {
            error = errno;
        } else if (::fstat(in, &seen) != 0) {
            error = errno;
        } else if (seen.st_dev != st.st_dev || seen.st_ino != st.st_ino) {
            error = EAGAIN;
        } else {
            error = readLastBlock(in, reader);
        }
        if (in >= 0) ::close(in);
    }
    fd_ = fd;
    // A block left open by a run that has ended (its lock went with it) is closed, as it is.
    if (error == 0 && reader.lastOpen() &&
        !append(rollCutShort(reader.lastNumber(), reader.lastTotalled(), reader.endsLine()), true))
        error = error_;
    if (error != 0) {
        letGo();
        error_ = error;
        return Failed;
    }
    return reader.lastNumber() + 1;
}

bool RollFile::append(std::string_view bytes, bool durable) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    if (writeAll(fd_, bytes, 5000) != Delivery::Whole ||
        (durable && retryingInterrupted([&] { return systemCalls().fsync(fd_); }) != 0)) {
        error_ = errno;
        return false;
    }
    return true;
}

void RollFile::letGo() {
    if (fd_ < 0) return;
    ::close(fd_);  // the lock goes with the last descriptor
    fd_ = -1;
}

std::string RollFile::where() const { return withoutControlBytes(inFolder(shown_.empty() ? folder_.name() : shown_, name_)); }

std::string RollFile::failure() const { return error_ == 0 ? std::string() : std::strerror(error_); }

int readRoll(const std::string& folder, int year, int month, std::vector<KeptTape>& tapes) {
    FileReader file;
    const std::string path = inFolder(folder, rollFileName(year, month));
    if (const int error = file.open(path, RollReadLimit); error != 0) return error;
    RollReader reader(true);
    char piece[64 * 1024];
    for (;;) {
        std::size_t n = 0;
        for (int c; n < sizeof piece && (c = file.get()) >= 0;) piece[n++] = static_cast<char>(c);
        if (n == 0) break;
        reader.read(std::string_view(piece, n));
    }
    if (file.error() != 0) return file.error();
    reader.end();
    tapes = std::move(reader.tapes());
    return 0;
}

}  // namespace calc
