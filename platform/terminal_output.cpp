#include "platform/terminal_output.hpp"
#include "platform/ending_signals.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace calc {

namespace {

// The pipe must hold the largest frame whole: nobody reads it while the library writes.
constexpr int WantedPipeBytes = 1 << 20;
constexpr int LeastPipeBytes = 256 << 10;

// Points fd at the file of source, trying again while the call is interrupted.
bool redirect(int source, int fd) {
    for (int tries = 0; tries < 100; ++tries) {
        if (dup2(source, fd) >= 0) return true;
        if (errno != EINTR && errno != EBUSY) return false;
    }
    return false;
}

}  // namespace

OutputBatch::OutputBatch(int fd, int patienceMs) : fd_(fd), patienceMs_(patienceMs) {
    if (fd < 0) return;
    terminal_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    sending_ = openTerminalWithoutBlocking(fd);
    int ends[2] = {-1, -1};
    if (terminal_ >= 0 && pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        fcntl(ends[1], F_SETPIPE_SZ, WantedPipeBytes);
        if (fcntl(ends[1], F_GETPIPE_SZ) >= LeastPipeBytes) {
            pipeOut_ = ends[0];
            pipeIn_ = ends[1];
        } else {
            close(ends[0]);
            close(ends[1]);
        }
    }
}

OutputBatch::~OutputBatch() {
    send();
    for (const int fd : {pipeIn_, pipeOut_, terminal_, sending_}) {
        if (fd >= 0) close(fd);
    }
}

void OutputBatch::open() {
    if (open_ || !batching()) return;
    open_ = redirect(pipeIn_, fd_);
}

bool OutputBatch::pointBack() {
    if (!open_) return false;
    redirect(terminal_, fd_);
    open_ = false;
    bytes_.clear();
    // All that the pipe holds, read even through interrupted or busy reads; whatever cannot be
    // read is thrown away and the frame counts as cut.
    int held = 0;
    if (ioctl(pipeOut_, FIONREAD, &held) != 0) held = -1;
    char chunk[16384];
    int failures = 0;
    for (;;) {
        const ssize_t n = read(pipeOut_, chunk, sizeof chunk);
        if (n > 0) {
            bytes_.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        const bool more = held < 0 || bytes_.size() < static_cast<std::size_t>(held);
        if (n < 0 && (errno == EINTR || (errno == EAGAIN && more)) && ++failures < 100) continue;
        cut_ = more && held >= 0;
        break;
    }
    return true;
}

Delivery OutputBatch::send() {
    if (!pointBack()) return Delivery::Whole;
    Delivery sent = Delivery::Whole;
    if (!bytes_.empty()) sent = writeAll(sending_ >= 0 ? sending_ : fd_, bytes_, patienceMs_);
    if (cut_ && sent == Delivery::Whole) sent = Delivery::Cut;
    cut_ = false;
    return sent;
}

void OutputBatch::drop() {
    pointBack();
    cut_ = false;
}

void OutputBatch::abandon() {
    pointBack();
    int null = -1;
    do {
        null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    } while (null < 0 && errno == EINTR);
    if (null >= 0) {
        redirect(null, fd_);
        close(null);
    }
    if (pipeIn_ >= 0) close(pipeIn_);
    if (pipeOut_ >= 0) close(pipeOut_);
    pipeIn_ = pipeOut_ = -1;  // no more batches
}

}  // namespace calc
