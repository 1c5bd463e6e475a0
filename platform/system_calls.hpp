#pragma once
// The system steps every part of the platform shares: writing all of a buffer to a
// descriptor, sleeping a while, and finding the running program's own file. All are safe in a
// signal handler.
#include <poll.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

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

// The calls the writing makes; tests put failing ones in their place.
struct WriteCalls {
    ssize_t (*write)(int, const void*, std::size_t) = ::write;
    int (*poll)(pollfd*, nfds_t, int) = ::poll;
};

// Writes all of bytes to fd, retrying interrupted and would-block writes; a would-block write
// waits for room up to patienceMs from the last progress. A write that takes nothing sets
// errno to ENOSPC; a patience that runs out sets ETIMEDOUT.
Delivery writeAll(int fd, std::string_view bytes, int patienceMs, const WriteCalls& calls = {});

// Milliseconds on the monotonic clock, for deadlines.
inline long long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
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
