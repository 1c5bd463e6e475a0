#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "console/file_path.hpp"
#include "platform/ending_signals.hpp"
#include "platform/system_calls.hpp"

namespace calc {

namespace {

// A file lease being broken makes a call fail with EAGAIN, and nothing can wait on it with
// poll: such a call is made again after a pause, up to this long in all. An interrupted call is
// made again at once (retryingInterrupted).
constexpr int MostAgainTries = 100;
constexpr long AgainPauseNs = 10'000'000;

template <class Call>
auto pausingWhileLeased(Call call) {
    for (int again = 0;; ++again) {
        const auto result = retryingInterrupted(call);
        if (result >= 0 || errno != EAGAIN || again >= MostAgainTries) return result;
        sleepFor(AgainPauseNs);
    }
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    return pausingWhileLeased([&] { return systemCalls().open(path, flags, mode); });
}

// On Linux the descriptor is released even when close reports EINTR: never closed twice.
int closeOnce(int fd) {
    const int result = systemCalls().close(fd);
    return result != 0 && errno == EINTR ? 0 : result;
}

// Clears O_NONBLOCK, which served only to keep the open from waiting.
int makeBlocking(int fd, int flags) {
    return pausingWhileLeased([&] { return systemCalls().setFlags(fd, flags & ~O_NONBLOCK); });
}

// Writes all of bytes, through the calls in use; a file busy for a second has failed.
bool writeFully(int fd, std::string_view bytes) {
    return writeAll(fd, bytes, 1000) == Delivery::Whole;
}

// Writes, makes the bytes durable and closes (unless told to keep it open): 0 or the first
// failure's errno.
int finish(int fd, std::string_view bytes, bool close = true) {
    int error = writeFully(fd, bytes) && pausingWhileLeased([&] { return systemCalls().fsync(fd); }) == 0 ? 0 : errno;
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
    // handler before any signal can come in between. Relative to the folder held as folder
    // (AT_FDCWD: the path as it is).
    int create(const std::string& stem, std::string& path, int flags = 0, int folder = AT_FDCWD) {
        for (int attempt = 0;; ++attempt) {
            path = stem + "." + std::to_string(attempt) + ".tmp";
            const int fd = createNamed(folder, path, flags);
            if (fd >= 0 || errno != EEXIST || attempt == 100) return fd;
        }
    }
    // The file name itself, new, in the folder held as folder, recorded the same way.
    int createNamed(int folder, const std::string& name, int flags = 0) {
        const sigset_t ending = endingSignalSet();
        sigset_t before;
        ::sigprocmask(SIG_BLOCK, &ending, &before);
        const int fd = pausingWhileLeased([&] {
            return systemCalls().openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | flags,
                                        0666);
        });
        const int error = errno;
        if (fd >= 0) removeOnEndingSignal(folder, name);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        errno = error;
        return fd;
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
    if (pausingWhileLeased([&] { return systemCalls().fstat(fd, &st); }) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
        error = EACCES;
    } else if (makeBlocking(fd, O_WRONLY) != 0 || pausingWhileLeased([&] { return systemCalls().truncate(fd, 0); }) != 0) {
        error = errno;
    }
    if (error != 0) {
        closeOnce(fd);
        return error;
    }
    return finish(fd, bytes);
}

// The most names found taken, one after the other, while a file is numbered: a folder this
// crowded has no room.
constexpr long MostTaken = 1'000'000;
// The highest number a name may carry; a name with a larger one is not counted (it is still
// never replaced).
constexpr long LargestNumber = 999'999'999'999'999;

// The number N of a name "<stem>N<suffix>" (digits alone, no leading zero); 0 for any other name.
long numberIn(std::string_view name, std::string_view stem, std::string_view suffix) {
    if (name.size() <= stem.size() + suffix.size() || name.substr(0, stem.size()) != stem ||
        name.substr(name.size() - suffix.size()) != suffix)
        return 0;
    const std::string_view digits = name.substr(stem.size(), name.size() - stem.size() - suffix.size());
    if (digits.size() > 15 || digits[0] == '0') return 0;
    long n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The process a temporary's name "<hidden>PID.K.tmp" shows, 0 when it is no temporary of ours.
pid_t runOf(std::string_view name, std::string_view hidden) {
    if (name.size() <= hidden.size() + 4 || name.substr(0, hidden.size()) != hidden ||
        name.substr(name.size() - 4) != ".tmp")
        return 0;
    long pid = 0;
    std::size_t at = hidden.size();
    for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && pid < 1'000'000'000; ++at) pid = pid * 10 + (name[at] - '0');
    return at < name.size() && name[at] == '.' ? static_cast<pid_t>(pid) : 0;
}

// Removes a temporary a killed run left in the folder: only a regular file of this user's,
// made by a run that is no longer alive on this machine and that no run holds locked.
void removeLeftOver(int folderFd, const char* name, pid_t run) {
    if (run == ::getpid() || systemCalls().kill(run, 0) == 0 || errno != ESRCH) return;
    const int fd = pausingWhileLeased([&] {
        return systemCalls().openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    });
    if (fd < 0) return;
    struct stat st{};
    if (pausingWhileLeased([&] { return systemCalls().fstat(fd, &st); }) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid() &&
        retryingInterrupted([&] { return systemCalls().flock(fd, LOCK_SH | LOCK_NB); }) == 0)
        pausingWhileLeased([&] { return systemCalls().unlinkat(folderFd, name, 0); });
    closeOnce(fd);
}

// One pass over the folder: the number after the highest that a name carries (1 in a folder
// that holds none, or that may not be listed), and the temporaries killed runs left removed.
long numberAfterHighest(int folderFd, const NumberedFiles& files) {
    const int fd = pausingWhileLeased([&] {
        return systemCalls().openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0);
    });
    if (fd < 0) return 1;
    DIR* folder = systemCalls().openListing(fd);
    if (folder == nullptr) {
        closeOnce(fd);
        return 1;
    }
    const std::string hidden = "." + files.stem;
    long highest = 0;
    for (const dirent* entry; (entry = systemCalls().readListing(folder)) != nullptr;) {
        const std::string_view name = entry->d_name;
        if (const long n = numberIn(name, files.stem, files.suffix); n > highest && n <= LargestNumber) highest = n;
        else if (const pid_t run = runOf(name, hidden); run > 0) removeLeftOver(folderFd, entry->d_name, run);
    }
    systemCalls().closeListing(folder);
    return highest + 1;
}

// Gives a durable file its numbered name by step (a link or a rename that replaces nothing),
// from files.next on; a name found taken is passed by. Then the folder is made durable: when
// that fails the name goes again. Returns 0 and the number, or the errno of the step.
template <class Step>
int nameNumbered(int folderFd, NumberedFiles& files, long* number, Step step) {
    for (long taken = 0; taken < MostTaken && files.next <= LargestNumber; ++taken, ++files.next) {
        const std::string name = files.stem + std::to_string(files.next) + files.suffix;
        if (pausingWhileLeased([&] { return step(name.c_str()); }) != 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        if (pausingWhileLeased([&] { return systemCalls().fsync(folderFd); }) != 0) {
            // Not durable, so not filed: the name goes again.
            const int error = errno;
            pausingWhileLeased([&] { return systemCalls().unlinkat(folderFd, name.c_str(), 0); });
            return error;
        }
        *number = files.next++;
        return 0;
    }
    return ENOSPC;
}

// The first way: an unnamed file, written and made durable, then linked to its name (through
// /proc, which needs no privilege). A failure or a signal only drops it.
int fileUnnamed(int folderFd, NumberedFiles& files, std::string_view bytes, long* number) {
    const int fd = pausingWhileLeased([&] { return systemCalls().openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
    if (fd < 0) return errno;
    int error = finish(fd, bytes, false);
    if (error == 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        error = nameNumbered(folderFd, files, number, [&](const char* name) {
            return systemCalls().linkat(AT_FDCWD, self.c_str(), folderFd, name, AT_SYMLINK_FOLLOW);
        });
        if (error == ENOENT && systemCalls().faccessat(AT_FDCWD, "/proc/self/fd", F_OK, 0) != 0) error = EOPNOTSUPP;  // no /proc
    }
    // Once durable and named, the file is filed whatever the close says.
    closeOnce(fd);
    return error;
}

// The second way, where unnamed files or links are refused: a hidden temporary that shows
// which run made it, locked while it is written, made durable, then renamed to its name
// without replacing anything. The temporary is removed on any failure and by an ending signal.
int fileRenamed(int folderFd, NumberedFiles& files, std::string_view bytes, long* number) {
    TemporaryGuard guard;
    std::string temporary;
    const int fd = guard.create("." + files.stem + std::to_string(::getpid()), temporary, O_NOFOLLOW, folderFd);
    if (fd < 0) return errno;
    retryingInterrupted([&] { return systemCalls().flock(fd, LOCK_EX | LOCK_NB); });  // where there are no locks, the run's name says enough
    int error = finish(fd, bytes, false);
    if (error == 0)
        error = nameNumbered(folderFd, files, number, [&](const char* name) {
            return systemCalls().renameat2(folderFd, temporary.c_str(), folderFd, name, RENAME_NOREPLACE);
        });
    if (error != 0) pausingWhileLeased([&] { return systemCalls().unlinkat(folderFd, temporary.c_str(), 0); });
    guard.gone();
    closeOnce(fd);
    return error;
}

// The last way, where even a rename that replaces nothing is refused: the name itself is
// made new, written and made durable, and removed again when that fails (or an ending signal
// comes). Only a kill in the middle can leave it partial.
int fileInPlace(int folderFd, NumberedFiles& files, std::string_view bytes, long* number) {
    for (long taken = 0; taken < MostTaken && files.next <= LargestNumber; ++taken, ++files.next) {
        const std::string name = files.stem + std::to_string(files.next) + files.suffix;
        TemporaryGuard guard;
        const int fd = guard.createNamed(folderFd, name, O_NOFOLLOW);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        int error = finish(fd, bytes);
        if (error == 0 && pausingWhileLeased([&] { return systemCalls().fsync(folderFd); }) != 0) error = errno;
        if (error != 0) {
            pausingWhileLeased([&] { return systemCalls().unlinkat(folderFd, name.c_str(), 0); });
            guard.gone();
            return error;
        }
        guard.gone();
        *number = files.next++;
        return 0;
    }
    return ENOSPC;
}

// What a refusal of unnamed files or of links looks like, and of a rename that replaces nothing.
bool refusesUnnamed(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == EPERM || error == EXDEV ||
           error == EMLINK;
}
bool refusesNoReplace(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

int FileReader::open(const std::string& path, std::size_t limit) {
    close();
    error_ = 0;
    ended_ = false;
    limit_ = limit;
    taken_ = pos_ = end_ = 0;
    struct stat st{};
    // A device is not even opened; the check after the open settles it.
    if (pausingWhileLeased([&] { return systemCalls().stat(path.c_str(), &st); }) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return ENOENT;
    const int fd = openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    int error = 0;
    if (pausingWhileLeased([&] { return systemCalls().fstat(fd, &st); }) != 0) {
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
    const ssize_t n = room == 0 ? 0 : pausingWhileLeased([&] { return systemCalls().read(fd_, piece_, room); });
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
    if (pausingWhileLeased([&] { return systemCalls().faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS); }) != 0 && errno != ENOENT)
        return errno;

    TemporaryGuard guard;
    std::string temporary;
    const int fd = guard.create(inFolder(folder, std::string(name) + "." + std::to_string(::getpid())), temporary);
    if (fd < 0) {
        const int error = errno;
        // A folder that takes no new files may still hold a file of the user that can be written.
        if ((error == EACCES || error == EPERM) &&
            pausingWhileLeased([&] { return systemCalls().faccessat(AT_FDCWD, target.c_str(), F_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW); }) == 0)
            return writeInPlace(target, bytes);
        return error;
    }
    int error = finish(fd, bytes);
    if (error == 0 && pausingWhileLeased([&] { return systemCalls().rename(temporary.c_str(), target.c_str()); }) != 0) error = errno;
    if (error != 0) pausingWhileLeased([&] { return systemCalls().unlink(temporary.c_str()); });
    guard.gone();
    return error;
}

int fileNumbered(int folderFd, NumberedFiles& files, std::string_view bytes, long* number) {
    if (files.next <= 0) {
        files.next = numberAfterHighest(folderFd, files);
    } else if (files.way != NumberedFiles::Unnamed) {
        // Where temporaries are made, one that a run killed meanwhile left goes at the next printout.
        numberAfterHighest(folderFd, files);
    }
    int error = 0;
    if (files.way == NumberedFiles::Unnamed) {
        error = fileUnnamed(folderFd, files, bytes, number);
        if (!refusesUnnamed(error)) return error;
        files.way = NumberedFiles::Renamed;
    }
    if (files.way == NumberedFiles::Renamed) {
        error = fileRenamed(folderFd, files, bytes, number);
        if (!refusesNoReplace(error)) return error;
        files.way = NumberedFiles::InPlace;
    }
    return fileInPlace(folderFd, files, bytes, number);
}

}  // namespace calc
