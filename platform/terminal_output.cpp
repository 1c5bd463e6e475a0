#include "platform/terminal_output.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace calc {

namespace {

// Points fd at the file of source, trying again while the call is interrupted.
bool redirect(int source, int fd) {
    for (int tries = 0; tries < 100; ++tries) {
        if (dup2(source, fd) >= 0) return true;
        if (errno != EINTR && errno != EBUSY) return false;
    }
    return false;
}

// Writes everything unless the terminal is gone (a lost terminal is noticed by the key reading).
void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room{fd, POLLOUT, 0};
            if (poll(&room, 1, -1) < 0 && errno != EINTR) return;
        } else if (!(n < 0 && errno == EINTR)) {
            return;
        }
    }
}

}  // namespace

OutputBatch::OutputBatch(int fd) : fd_(fd) {
    if (fd < 0) return;
    memory_ = memfd_create("terminal-frame", MFD_CLOEXEC);
    terminal_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (memory_ < 0 || terminal_ < 0) {
        if (memory_ >= 0) close(memory_);
        if (terminal_ >= 0) close(terminal_);
        memory_ = terminal_ = -1;
    }
}

OutputBatch::~OutputBatch() {
    send();
    if (memory_ >= 0) close(memory_);
    if (terminal_ >= 0) close(terminal_);
}

void OutputBatch::open() {
    if (open_ || !batching()) return;
    open_ = redirect(memory_, fd_);
}

bool OutputBatch::pointBack() {
    if (!open_) return false;
    redirect(terminal_, fd_);
    open_ = false;
    // fd shared the in-memory file's offset, which is now the number of bytes written.
    const off_t size = lseek(memory_, 0, SEEK_CUR);
    bytes_.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    std::size_t got = 0;
    while (got < bytes_.size()) {
        const ssize_t n = pread(memory_, bytes_.data() + got, bytes_.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes_.resize(got);
    (void)!ftruncate(memory_, 0);
    lseek(memory_, 0, SEEK_SET);
    return true;
}

void OutputBatch::send() {
    if (pointBack()) writeAll(fd_, bytes_.data(), bytes_.size());
}

void OutputBatch::drop() { pointBack(); }

}  // namespace calc
