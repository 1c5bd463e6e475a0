// Once the terminal has started, a key's way through it (reading and decoding the key, the diff
// of the cells, the frame's bytes) takes no memory: counted over a long key script with malloc
// and operator new replaced. A sanitizer replaces them itself, so the test skips under one.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/terminal.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CALC_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CALC_UNDER_SANITIZER 1
#endif
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

#ifndef CALC_UNDER_SANITIZER
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
    if (counting) ++allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    if (counting) ++allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    if (counting) ++allocations;
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    if (counting) ++allocations;
    return __libc_memalign(alignment, size);
}
}

void* operator new(std::size_t size) {
    if (void* p = malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
#endif

namespace calc {
namespace {

// The key script (unused where a sanitizer skips the test): digits, letters and Enter, the cursor keys in both modes, function keys, a
// character beyond ASCII and a lone Escape, many times over.
[[maybe_unused]] std::string keyScript() {
    std::string keys;
    for (int round = 0; round < 200; ++round) {
        keys += std::to_string(round * 137 % 100000) + "\r";
        keys += "\033[A\033OB\033[D\033OC\033OP\033[15~\033[3~";
        keys += "\xc2\xa3";  // a pound sign
        keys += "abc\x7f";
    }
    return keys;
}

// The cells change with each key: the key's character at a place that moves, in colours that
// change, the cursor after it.
void typeInto(ScreenBuffer& screen, Key key, int n) {
    const int row = 1 + n % Rows;
    const int column = 1 + (n * 7) % (Columns - 1);
    screen.at(row, column) = Cell{static_cast<std::uint8_t>(key.code == 0 ? '#' : key.code), static_cast<std::uint8_t>(n % 256)};
    screen.row = row;
    screen.col = column + 1;
    screen.cursorVisible = n % 3 != 0;
}

// In the child, on the pseudo-terminal as its controlling terminal: reads keys until 'q' and
// shows each; ends with the number of allocations counted (capped at 100), 101 when nothing
// was read.
[[noreturn, maybe_unused]] void runTerminal() {
    calc::Terminal terminal;
    ScreenBuffer screen;
    for (auto& cell : screen.cells) cell = Cell{' ', 0x1F};
    terminal.show(screen);
    counting = true;
    int n = 0;
    for (;;) {
        const auto key = terminal.readKey(true);
        if (!key) continue;
        if (key->code == 'q') break;
        typeInto(screen, *key, n++);
        terminal.show(screen);
    }
    counting = false;
    terminal.restore();
    const long counted = allocations;
    _exit(n == 0 ? 101 : static_cast<int>(counted < 100 ? counted : 100));
}

TEST(TerminalAllocations, AKeysWayThroughTheTerminalTakesNoMemory) {
#ifdef CALC_UNDER_SANITIZER
    GTEST_SKIP() << "a sanitizer replaces the allocator itself";
#else
    int master = -1;
    winsize size{25, 80, 0, 0};
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        runTerminal();
    }
    // Everything the program writes is read at once, so that it never waits for room.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char buffer[65536];
        while (!done) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
        }
    });
    const std::string keys = keyScript();
    for (std::size_t i = 0; i < keys.size(); i += 7) {
        const std::string piece = keys.substr(i, 7);
        ASSERT_EQ(write(master, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        if (i % 700 == 0) {
            // A lone Escape, left alone long enough to be one; and a window that changes size.
            ASSERT_EQ(write(master, "\033", 1), 1);
            usleep(100'000);
            winsize other{static_cast<unsigned short>(i % 1400 == 0 ? 40 : 25), static_cast<unsigned short>(i % 1400 == 0 ? 120 : 80), 0, 0};
            ioctl(master, TIOCSWINSZ, &other);
        }
        usleep(2'000);
    }
    ASSERT_EQ(write(master, "q", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    done = true;
    reader.join();
    close(master);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 101) << "no key was read";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "allocations counted while keys were read and shown";
#endif
}

}  // namespace
}  // namespace calc
