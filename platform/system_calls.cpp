/*
 * Gathers the program's system calls into one table of function pointers and adds small helpers
 * built on it. Real holds the plain calls, and callsInUse starts as a copy of Real before any code
 * runs. systemCalls() returns callsInUse by reference, so replacing an entry changes that call for
 * every later caller, the spooler's child load included; realSystemCalls() hands back the plain
 * table for putting entries back. writeAll goes through the table, using awaitRoom and meansGone
 * to choose among its three outcomes. The remaining helpers escape control bytes for display and
 * find the running program's path.
 */
#include "platform/system_calls.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <ctime>

namespace calc {

namespace {

// Positional aggregate initialization, so the lambdas must stay in the order of SystemCalls'
// fields. Each lambda captures nothing, so it converts to a plain function pointer at compile
// time.
constexpr SystemCalls Real{
        [](int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); },
        [](pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); },
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](const char* path, struct stat* st) { return ::stat(path, st); },
        [](int fd, struct stat* st) { return ::fstat(fd, st); },
        [](int fd, int flags) { return ::fcntl(fd, F_SETFL, flags); },
        [](int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); },
        [](int fd, off_t length) { return ::ftruncate(fd, length); },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::close(fd); },
        [](const char* from, const char* to) { return ::rename(from, to); },
        [](const char* path) { return ::unlink(path); },
        [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
            return ::linkat(fromFolder, from, toFolder, to, flags);
        },
        [](int fd, int when, const termios* modes) { return ::tcsetattr(fd, when, modes); },
        [](int fd, termios* modes) { return ::tcgetattr(fd, modes); },
        [](int folder, const char* name, int flags, mode_t mode) { return ::openat(folder, name, flags, mode); },
        [](int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
            return ::renameat2(fromFolder, from, toFolder, to, flags);
        },
        [](int folder, const char* name, int flags) { return ::unlinkat(folder, name, flags); },
        [](int folder, const char* name, int mode, int flags) { return ::faccessat(folder, name, mode, flags); },
        [](int fd, struct statvfs* room) { return ::fstatvfs(fd, room); },
        [](int fd, int operation) { return ::flock(fd, operation); },
        [](int folder, const char* name, mode_t mode) { return ::mkdirat(folder, name, mode); },
        [](int fd, void* buffer, std::size_t size, off_t at) { return ::pread(fd, buffer, size, at); },
        [](const char* path, char* buffer, std::size_t size) { return ::readlink(path, buffer, size); },
        [](pid_t process, int sig) { return ::kill(process, sig); },
        [](const char* program, char* const argv[]) { return ::execv(program, argv); },
        [](int fd, char* name, std::size_t size) { return ::ttyname_r(fd, name, size); },
        [](int fd) { return ::fdopendir(fd); },
        [](DIR* listing) { return ::readdir(listing); },
        [](DIR* listing) { return ::closedir(listing); },
        [](const char* path) { return ::opendir(path); },
        [](int fd, void* buffer, std::size_t size) { return ::getdents64(fd, buffer, size); },
        [](int fd, off_t at, int whence) { return ::lseek(fd, at, whence); },
        [](int folder, const char* name, char* buffer, std::size_t size) { return ::readlinkat(folder, name, buffer, size); },
        [](int ends[2], int flags) { return ::pipe2(ends, flags); },
        []() { return ::fork(); },
        [](pid_t process, int* status, int options) { return ::waitpid(process, status, options); },
        [](int fd, int to) { return ::dup2(fd, to); },
        [](int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); },
        [](int fd, int queue) { return ::tcflush(fd, queue); },
        [](const char* name, unsigned flags) { return ::memfd_create(name, flags); },
};

// Reached from signal handlers too (the terminal put back): in place before any code runs.
constinit SystemCalls callsInUse = Real;

// Errors that mean the device or peer has gone away for good; writeAll reports these as Gone and
// any other error as Cut.
bool meansGone(int error) {
    return error == EIO || error == ENXIO || error == EPIPE || error == EBADF || error == ENODEV;
}

// Waits until fd takes output again; false when the deadline passes or the terminal is gone.
bool awaitRoom(int fd, long long deadline) {
    // A poll that times out returns 0, so the loop goes round again and returns false once
    // remaining reaches zero.
    for (;;) {
        const long long remaining = deadline - nowMs();
        if (remaining <= 0) return false;
        pollfd room{fd, POLLOUT, 0};
        // poll takes an int, so a remaining time above INT_MAX is clamped; the loop then waits
        // again for the rest.
        const int r = callsInUse.poll(&room, 1, static_cast<int>(remaining < INT_MAX ? remaining : INT_MAX));
        // Ready but flagged with an error, hangup or bad descriptor means the terminal is gone,
        // not that there is room.
        if (r > 0) return (room.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
        // EINTR goes straight back to poll; any other failure waits 10 ms (10,000,000 ns) before
        // trying again.
        if (r < 0 && errno != EINTR) sleepFor(10'000'000);  // out of kernel memory, say: try again shortly
    }
}

}  // namespace

// Returns a copy of the plain table, so entries that were replaced can be put back.
SystemCalls realSystemCalls() { return Real; }

SystemCalls& systemCalls() { return callsInUse; }

void sleepFor(long nanoseconds) {
    // tv_sec is zero, so nanoseconds must stay below one second or nanosleep fails with a
    // non-EINTR error and the wait ends at once.
    timespec t{0, nanoseconds};
    // nanosleep writes the time still left back into t, so an interrupted sleep resumes only for
    // what remains.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// The deadline restarts after every write that makes progress, so patienceMs bounds the time
// without progress, not the whole write. With patienceMs 1000 and 10 bytes written at 900 ms, the
// deadline moves to 1900 ms. Empty bytes return Whole without any write.
Delivery writeAll(int fd, std::string_view bytes, int patienceMs) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    long long deadline = nowMs() + patienceMs;
    while (left > 0) {
        const ssize_t n = callsInUse.write(fd, data, left);
        if (n > 0) {
            data += n;
            left -= static_cast<std::size_t>(n);
            deadline = nowMs() + patienceMs;
            continue;
        }
        // A write that returns 0 is treated as ENOSPC, which is not among meansGone's errors, so
        // it ends as Cut.
        const int error = n < 0 ? errno : ENOSPC;
        if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) {
            // After EINTR the write is retried at once while time is left; EAGAIN waits in poll
            // for room.
            const bool room = error == EINTR ? nowMs() < deadline : awaitRoom(fd, deadline);
            if (!room) {
                // Running out of patience is reported as Gone, with errno set to ETIMEDOUT.
                errno = ETIMEDOUT;
                return Delivery::Gone;
            }
        } else {
            errno = error;
            return meansGone(error) ? Delivery::Gone : Delivery::Cut;
        }
    }
    return Delivery::Whole;
}

std::string withoutControlBytes(std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 and 0x7f become \x and two lowercase hex digits; escape 0x1b gives
        // Hex[1] and Hex[11], "\x1b". Bytes from 0x80 pass through unchanged.
        if (byte < 0x20 || byte == 0x7f) {
            shown += "\\x";
            shown += Hex[byte >> 4];
            shown += Hex[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

bool runningProgram(char* path, std::size_t size) {
    if (size == 0) return false;
    // readlink does not add a terminator and is called directly, not through the table.
    const ssize_t n = ::readlink("/proc/self/exe", path, size);
    // A result that fills the whole buffer may be cut short, so it is rejected; this also leaves
    // room for the terminator.
    if (n <= 0 || static_cast<std::size_t>(n) >= size) return false;
    path[n] = '\0';
    return true;
}

std::string runningProgram() {
    char path[PATH_MAX];
    // An empty string on failure; spoolerModulePaths then skips the paths beside the program.
    return runningProgram(path, sizeof path) ? std::string(path) : std::string();
}

}  // namespace calc
