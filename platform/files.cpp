#include "platform/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "console/file_path.hpp"
#include "platform/ending_signals.hpp"
#include "platform/system_calls.hpp"

namespace calc {

namespace {

// A call that keeps failing with EAGAIN (a file lease being broken) is given this long in all.
constexpr int MostAgainTries = 100;
constexpr long AgainPauseNs = 10'000'000;

// Makes the call until it gives anything but EINTR, or EAGAIN while tries are left.
template <class Call>
auto retrying(Call call) {
    for (int again = 0;; ++again) {
        const auto result = call();
        if (result >= 0 || (errno != EINTR && (errno != EAGAIN || again >= MostAgainTries))) return result;
        if (errno == EAGAIN) {
            const timespec pause{0, AgainPauseNs};
            ::nanosleep(&pause, nullptr);
        } else {
            --again;  // an interrupted call costs no try
        }
    }
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    return retrying([&] { return systemCalls().open(path, flags, mode); });
}

// On Linux the descriptor is released even when close reports EINTR: never closed twice.
int closeOnce(int fd) {
    const int result = systemCalls().close(fd);
    return result != 0 && errno == EINTR ? 0 : result;
}

// Clears O_NONBLOCK, which served only to keep the open from waiting.
int makeBlocking(int fd, int flags) {
    return retrying([&] { return systemCalls().setFlags(fd, flags & ~O_NONBLOCK); });
}

// Writes all of bytes, through the calls in use; a file busy for a second has failed.
bool writeFully(int fd, std::string_view bytes) {
    return writeAll(fd, bytes, 1000) == Delivery::Whole;
}

// Writes, makes the bytes durable and closes (unless told to keep it open): 0 or the first
// failure's errno.
int finish(int fd, std::string_view bytes, bool close = true) {
    int error = writeFully(fd, bytes) && retrying([&] { return systemCalls().fsync(fd); }) == 0 ? 0 : errno;
    if (close && closeOnce(fd) != 0 && error == 0) error = errno;
    return error;
}

// While it lives, an ending signal removes the temporary file first (the owner of the ending
// signals does it, before it puts the terminal back).
class TemporaryGuard {
public:
    TemporaryGuard() { holdEndingSignals(); }
    ~TemporaryGuard() {
        keepOnEndingSignal();
        releaseEndingSignals();
    }
    TemporaryGuard(const TemporaryGuard&) = delete;
    TemporaryGuard& operator=(const TemporaryGuard&) = delete;

    // A new file beside the target that no other run is using; its path recorded for the
    // handler before any signal can come in between.
    int create(const std::string& stem, std::string& path, int flags = 0) {
        const sigset_t ending = endingSignalSet();
        for (int attempt = 0;; ++attempt) {
            path = stem + "." + std::to_string(attempt) + ".tmp";
            sigset_t before;
            ::sigprocmask(SIG_BLOCK, &ending, &before);
            const int fd = openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | flags, 0666);
            const int error = errno;
            if (fd >= 0) removeOnEndingSignal(path);
            ::sigprocmask(SIG_SETMASK, &before, nullptr);
            errno = error;
            if (fd >= 0 || errno != EEXIST || attempt == 100) return fd;
        }
    }
    void gone() { keepOnEndingSignal(); }
};

// Only a regular file with no other name: a FIFO, a device or a link is refused like a file
// that may not be written.
int writeInPlace(const std::string& target, std::string_view bytes) {
    const int fd = openRetrying(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ELOOP || errno == ENXIO ? EACCES : errno;
    struct stat st{};
    int error = 0;
    if (retrying([&] { return systemCalls().fstat(fd, &st); }) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
        error = EACCES;
    } else if (makeBlocking(fd, O_WRONLY) != 0 || retrying([&] { return systemCalls().truncate(fd, 0); }) != 0) {
        error = errno;
    }
    if (error != 0) {
        closeOnce(fd);
        return error;
    }
    return finish(fd, bytes);
}

// The most numbers tried for a new numbered file; a folder this full has no room.
constexpr long MostNumbers = 1'000'000;

// Gives the durable file fd (reached by from, a path) the first free numbered name in the
// folder; the name is made without following or replacing anything.
int linkNumbered(int folderFd, const char* from, int flags, std::string_view stem, std::string_view suffix,
                 long* number) {
    for (long n = 1; n <= MostNumbers; ++n) {
        const std::string name = std::string(stem) + std::to_string(n) + std::string(suffix);
        if (retrying([&] { return systemCalls().linkat(AT_FDCWD, from, folderFd, name.c_str(), flags); }) == 0) {
            if (retrying([&] { return systemCalls().fsync(folderFd); }) != 0) {
                // Not durable, so not filed: the name goes again.
                const int error = errno;
                ::unlinkat(folderFd, name.c_str(), 0);
                return error;
            }
            *number = n;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return ENOSPC;
}

// Files bytes through a named temporary file beside the printouts, removed again whatever
// happens; for a file system without unnamed files.
int fileNumberedByName(const std::string& folder, int folderFd, std::string_view stem, std::string_view suffix,
                       std::string_view bytes, long* number) {
    TemporaryGuard guard;
    std::string temporary;
    const int fd = guard.create(inFolder(folder, "." + std::string(stem) + std::to_string(::getpid())), temporary,
                                O_NOFOLLOW);
    if (fd < 0) return errno;
    int error = finish(fd, bytes);
    if (error == 0) error = linkNumbered(folderFd, temporary.c_str(), 0, stem, suffix, number);
    retrying([&] { return systemCalls().unlink(temporary.c_str()); });
    guard.gone();
    return error;
}

}  // namespace

int FileReader::open(const std::string& path, std::size_t limit) {
    close();
    error_ = 0;
    ended_ = false;
    limit_ = limit;
    taken_ = pos_ = end_ = 0;
    struct stat st{};
    // A device is not even opened; the check after the open settles it.
    if (retrying([&] { return systemCalls().stat(path.c_str(), &st); }) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return ENOENT;
    const int fd = openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    int error = 0;
    if (retrying([&] { return systemCalls().fstat(fd, &st); }) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = ENOENT;
    } else if (makeBlocking(fd, O_RDONLY) != 0) {
        error = errno;
    }
    if (error != 0) {
        closeOnce(fd);
        return error;
    }
    fd_ = fd;
    return 0;
}

int FileReader::refill() {
    if (fd_ < 0 || ended_ || error_ != 0) return -1;
    const std::size_t room = limit_ - taken_ < sizeof piece_ ? limit_ - taken_ : sizeof piece_;
    const ssize_t n = room == 0 ? 0 : retrying([&] { return systemCalls().read(fd_, piece_, room); });
    if (n < 0) {
        error_ = errno;
        return -1;
    }
    if (n == 0) {
        ended_ = true;
        return -1;
    }
    taken_ += static_cast<std::size_t>(n);
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    return static_cast<unsigned char>(piece_[0]);
}

void FileReader::close() {
    if (fd_ >= 0) closeOnce(fd_);
    fd_ = -1;
    pos_ = end_ = 0;
}

int replaceFile(const std::string& folder, std::string_view name, std::string_view bytes) {
    const std::string target = inFolder(folder, name);
    // A file that may not be written is not replaced behind its owner's back.
    if (retrying([&] { return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS); }) != 0 && errno != ENOENT)
        return errno;

    TemporaryGuard guard;
    std::string temporary;
    const int fd = guard.create(inFolder(folder, std::string(name) + "." + std::to_string(::getpid())), temporary);
    if (fd < 0) {
        const int error = errno;
        // A folder that takes no new files may still hold a file of the user that can be written.
        if ((error == EACCES || error == EPERM) &&
            retrying([&] { return ::faccessat(AT_FDCWD, target.c_str(), F_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW); }) == 0)
            return writeInPlace(target, bytes);
        return error;
    }
    int error = finish(fd, bytes);
    if (error == 0 && retrying([&] { return systemCalls().rename(temporary.c_str(), target.c_str()); }) != 0) error = errno;
    if (error != 0) retrying([&] { return systemCalls().unlink(temporary.c_str()); });
    guard.gone();
    return error;
}

int fileNumbered(const std::string& folder, std::string_view stem, std::string_view suffix, std::string_view bytes,
                 long* number) {
    const int folderFd = openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return errno;
    int error = 0;
    bool byName = false;
    const int fd = openRetrying(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        // An unnamed file has no name to leave behind: a failure or a signal only drops it.
        error = finish(fd, bytes, false);
        if (error == 0) {
            // Named through /proc, which needs no privilege; without /proc, by a named file instead.
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            error = linkNumbered(folderFd, self.c_str(), AT_SYMLINK_FOLLOW, stem, suffix, number);
            byName = error == ENOENT && ::access("/proc/self/fd", F_OK) != 0;
        }
        // Once durable and named, the printout is filed whatever the close says.
        closeOnce(fd);
    } else {
        error = errno;
        byName = error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
    }
    if (byName) error = fileNumberedByName(folder, folderFd, stem, suffix, bytes, number);
    closeOnce(folderFd);
    return error;
}

}  // namespace calc
