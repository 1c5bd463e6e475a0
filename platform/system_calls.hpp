#pragma once
// The system steps every part of the platform shares: the calls whose failures matter, writing
// all of a buffer to a descriptor, sleeping a while, and finding the running program's own file.
// All are safe in a signal handler.
#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

namespace calc {

// How a buffer's bytes fared.
enum class Delivery {
    Whole,
    Cut,   // not all of it went out (errno says why): a terminal must repaint everything next
    Gone,  // the descriptor is gone (hung up, or it took nothing for the whole patience)
};

// The system calls whose failures the platform has to survive: the terminal's output and modes,
// the files, the child processes and the hand-over go through these, so that a test can put a
// failing call in a real one's place (testsupport/failing_calls.hpp) and see how the rest copes.
// Only system_calls.cpp calls them itself (the layer check holds the rest of the platform to it,
// from the list in cmake/layers.cmake, kept in step with this table).
struct SystemCalls {
    ssize_t (*write)(int fd, const void* buffer, std::size_t size);
    int (*poll)(pollfd* fds, nfds_t count, int timeoutMs);
    int (*open)(const char* path, int flags, mode_t mode);
    int (*stat)(const char* path, struct stat* st);
    int (*fstat)(int fd, struct stat* st);
    int (*setFlags)(int fd, int flags);  // fcntl F_SETFL
    ssize_t (*read)(int fd, void* buffer, std::size_t size);
    int (*truncate)(int fd, off_t length);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*setModes)(int fd, int when, const termios* modes);  // tcsetattr
    int (*getModes)(int fd, termios* modes);                  // tcgetattr
    // The steps relative to a folder held open.
    int (*openat)(int folder, const char* name, int flags, mode_t mode);
    int (*renameat2)(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
    int (*unlinkat)(int folder, const char* name, int flags);
    int (*faccessat)(int folder, const char* name, int mode, int flags);
    int (*fstatvfs)(int fd, struct statvfs* room);
    int (*flock)(int fd, int operation);
    int (*mkdirat)(int folder, const char* name, mode_t mode);
    ssize_t (*pread)(int fd, void* buffer, std::size_t size, off_t at);
    ssize_t (*readlink)(const char* path, char* buffer, std::size_t size);
    int (*kill)(pid_t process, int sig);
    int (*execv)(const char* program, char* const argv[]);
    int (*ttyname)(int fd, char* name, std::size_t size);  // ttyname_r
    // Listing a folder held open: the listing takes the descriptor over.
    DIR* (*openListing)(int fd);  // fdopendir
    dirent* (*readListing)(DIR* listing);
    int (*closeListing)(DIR* listing);
    DIR* (*openNamedListing)(const char* path);  // opendir
    // A folder's entries read straight from its descriptor (getdents64, safe in a signal
    // handler), from where its position was put (lseek).
    ssize_t (*readEntries)(int fd, void* buffer, std::size_t size);
    off_t (*seek)(int fd, off_t at, int whence);
    ssize_t (*readlinkat)(int folder, const char* name, char* buffer, std::size_t size);
    // Child processes and the pipes to them.
    int (*pipe)(int ends[2], int flags);  // pipe2
    pid_t (*fork)();
    pid_t (*waitpid)(pid_t process, int* status, int options);
    int (*duplicate)(int fd, int to);  // dup2
    // The terminal's size and waiting input (ioctl), and dropping its type-ahead (tcflush).
    int (*control)(int fd, unsigned long request, void* argument);
    int (*discardInput)(int fd, int queue);
    int (*memoryFile)(const char* name, unsigned flags);  // memfd_create
};
// The system's own calls.
SystemCalls realSystemCalls();
// The calls in use: the system's own, unless a test has put others in their place.
SystemCalls& systemCalls();

// Writes all of bytes to fd, retrying interrupted and would-block writes; a would-block write
// waits for room up to patienceMs from the last progress. A write that takes nothing sets
// errno to ENOSPC; a patience that runs out sets ETIMEDOUT.
Delivery writeAll(int fd, std::string_view bytes, int patienceMs);

// Milliseconds on the monotonic clock, for deadlines.
inline long long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// Makes the call again while a signal interrupts it (EINTR); its result otherwise. The one way
// an interrupted call is made again; safe in a signal handler. A call that would block waits
// with poll before it is made again, and a pause that a lease or a full device needs is a step
// of its own around this.
template <class Call>
auto retryingInterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

// Sleeps for the time, the whole of it even when signals interrupt it.
void sleepFor(long nanoseconds);

// The text with each control byte written as \xNN, so that a name from outside can be shown on
// a terminal.
std::string withoutControlBytes(std::string_view text);

// The running program's own file into path (size bytes, ended by a NUL); false when it cannot
// be read or does not fit.
bool runningProgram(char* path, std::size_t size);
// The same as a string; empty when it cannot be read.
std::string runningProgram();

}  // namespace calc
