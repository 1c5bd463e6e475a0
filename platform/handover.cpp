#include "platform/handover.hpp"

#include "platform/terminal_guard.hpp"
#include "platform/system_calls.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace calc {

namespace {

// The in-memory file shows in /proc/self/fd as "/memfd:<name> (deleted)".
constexpr const char* FileName = "calc-console";
constexpr std::string_view LinkPrefix = "/memfd:calc-console";
constexpr std::string_view Magic = "CALCCON2";

// Magic, then each cell as code and attribute, then cursor row, column, visible flag and
// the colours in force, then whether modes follow and the modes.
constexpr std::size_t CellBytes = 2 * Rows * Columns;
constexpr std::size_t FileSize = Magic.size() + CellBytes + 4 + 1 + sizeof(termios);

using Bytes = std::array<unsigned char, FileSize>;

struct Received {
    ScreenBuffer screen;
    std::optional<termios> modes;
};

Bytes encode(const ScreenBuffer& s, const std::optional<termios>& modes) {
    Bytes b{};
    std::memcpy(b.data(), Magic.data(), Magic.size());
    std::size_t i = Magic.size();
    for (const Cell& c : s.cells) {
        b[i++] = c.ch;
        b[i++] = c.attr;
    }
    b[i++] = static_cast<unsigned char>(s.row);
    b[i++] = static_cast<unsigned char>(s.col);
    b[i++] = s.cursorVisible ? 1 : 0;
    b[i++] = s.attr;
    b[i++] = modes ? 1 : 0;
    if (modes) std::memcpy(b.data() + i, &*modes, sizeof(termios));
    return b;
}

std::optional<Received> decode(const Bytes& b) {
    if (std::memcmp(b.data(), Magic.data(), Magic.size()) != 0) return std::nullopt;
    ScreenBuffer s;
    std::size_t i = Magic.size();
    for (Cell& c : s.cells) {
        c.ch = b[i++];
        c.attr = b[i++];
    }
    s.row = b[i++];
    s.col = b[i++];
    const unsigned visible = b[i++];
    s.attr = b[i++];
    const unsigned withModes = b[i++];
    if (s.row < 1 || s.row > Rows || s.col < 1 || s.col > Columns || visible > 1 || withModes > 1) return std::nullopt;
    s.cursorVisible = visible == 1;
    Received r{s, std::nullopt};
    if (withModes == 1) {
        termios modes{};
        std::memcpy(&modes, b.data() + i, sizeof modes);
        r.modes = modes;
    }
    return r;
}

// Reads the whole file from its start; nothing unless it is exactly one screen.
std::optional<Received> readScreen(int fd) {
    struct stat st{};
    if (systemCalls().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(FileSize)) return std::nullopt;
    Bytes b{};
    std::size_t got = 0;
    int busy = 0;
    while (got < b.size()) {
        const ssize_t n = systemCalls().pread(fd, b.data() + got, b.size() - got, static_cast<off_t>(got));
        if (n < 0 && (errno == EINTR || errno == EAGAIN) && ++busy < 100) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    return decode(b);
}

bool isHandoverFile(int dirFd, const char* entry) {
    char target[256];
    const ssize_t n = systemCalls().readlinkat(dirFd, entry, target, sizeof target - 1);
    if (n <= 0) return false;
    return std::string_view(target, static_cast<std::size_t>(n)).starts_with(LinkPrefix);
}

}  // namespace

Handover::Handover(const ScreenBuffer& screen, const std::optional<termios>& modes) {
    // Without MFD_CLOEXEC: the file is meant to survive exec.
    fd_ = systemCalls().memoryFile(FileName, 0);
    if (fd_ < 0) return;
    const Bytes bytes = encode(screen, modes);
    // An in-memory file is never busy for long: a second is plenty.
    if (writeAll(fd_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 1000) != Delivery::Whole) {
        systemCalls().close(fd_);
        fd_ = -1;
    }
}

Handover::~Handover() {
    if (fd_ >= 0) systemCalls().close(fd_);
}

std::optional<ScreenBuffer> receiveHandover() {
    DIR* dir = nullptr;
    for (int tries = 0; dir == nullptr && tries < 100; ++tries) {
        dir = systemCalls().openNamedListing("/proc/self/fd");
        if (dir == nullptr && errno != EINTR && errno != EAGAIN) break;
    }
    if (dir == nullptr) return std::nullopt;
    const int dirFd = ::dirfd(dir);
    std::optional<Received> received;
    while (const dirent* e = systemCalls().readListing(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        const int fd = std::atoi(e->d_name);
        if (fd == dirFd || !isHandoverFile(dirFd, e->d_name)) continue;
        if (!received) received = readScreen(fd);
        systemCalls().close(fd);  // the file is ours: taken whether or not it could be read
    }
    systemCalls().closeListing(dir);
    if (!received) return std::nullopt;
    if (received->modes) useTerminalModesFound(*received->modes);
    return received->screen;
}

}  // namespace calc
