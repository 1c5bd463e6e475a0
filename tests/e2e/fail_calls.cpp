// Loaded before libc in the end-to-end fault tests: in the one program that CALC_FAIL names,
// calls of one kind fail from a given one on, as many as asked.
//
//   CALC_FAIL=PROGRAM:CALL:FIRST:COUNT:ERROR
//     CALL   alloc    malloc, calloc, realloc and the aligned allocations (the C++ runtime's
//                     operator new and the other libraries' allocations pass through them)
//            restore  tcsetattr giving line input back to the terminal (ICANON set); the
//                     programs and the terminal library call it through libc, so every restore
//                     of theirs passes here, whatever the terminal calls around it
//     FIRST  the first call of that kind to fail, counted from the start of the process (1 is
//            the first; a child made by fork goes on counting from where its parent stood);
//            0 fails none, for counting
//     COUNT  how many fail from there on, or "all" for every later one (memory run out for good)
//     ERROR  the errno of a failed call: ENOMEM, EIO or EAGAIN
//   CALC_FAIL_LOG=FILE    a line is added for each call made to fail
//   CALC_FAIL_COUNT=FILE  at a normal end, the number of calls of that kind made is written to
//                         FILE (by the process that reaches it first)
//
// Reading the setting and failing a call allocate nothing.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* old, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

enum class Call { None, Alloc, Restore };

struct Aim {
    bool read = false;
    Call call = Call::None;
    unsigned long first = 0;  // 0: none fail
    unsigned long count = 0;  // 0: all from the first on
    int error = 0;
    unsigned long made = 0;
};

Aim aim;

// The next field of a setting and the place after its colon; nullptr when there is none.
const char* field(const char* at, const char* name) {
    const std::size_t length = std::strlen(name);
    return std::strncmp(at, name, length) == 0 && (at[length] == ':' || at[length] == '\0') ? at + length : nullptr;
}

const char* afterColon(const char* at) {
    const char* colon = at != nullptr ? std::strchr(at, ':') : nullptr;
    return colon != nullptr ? colon + 1 : nullptr;
}

void readSetting() {
    aim.read = true;
    const char* at = std::getenv("CALC_FAIL");
    if (at == nullptr || field(at, program_invocation_short_name) == nullptr) return;
    at = afterColon(at);
    if (at == nullptr) return;
    const Call call = field(at, "alloc") != nullptr ? Call::Alloc : field(at, "restore") != nullptr ? Call::Restore : Call::None;
    at = afterColon(at);
    if (at == nullptr) return;
    const unsigned long first = std::strtoul(at, nullptr, 10);
    at = afterColon(at);
    if (at == nullptr) return;
    const bool all = field(at, "all") != nullptr;
    const unsigned long count = all ? 0 : std::strtoul(at, nullptr, 10);
    at = afterColon(at);
    if (at == nullptr) return;
    const int error = field(at, "ENOMEM") != nullptr ? ENOMEM
                      : field(at, "EIO") != nullptr  ? EIO
                      : field(at, "EAGAIN") != nullptr ? EAGAIN
                                                       : 0;
    if (error == 0) return;
    aim.call = call;
    aim.first = all || count > 0 ? first : 0;
    aim.count = count;
    aim.error = error;
}

void note() {
    const char* log = std::getenv("CALC_FAIL_LOG");
    if (log == nullptr) return;
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)!write(fd, "failed\n", 7);
    close(fd);
}

// Whether this call of the kind is to fail (errno set then); counts it.
bool failNow(Call call) {
    if (!aim.read) readSetting();
    if (aim.call != call) return false;
    ++aim.made;
    if (aim.first == 0 || aim.made < aim.first) return false;
    if (aim.count != 0 && aim.made - aim.first >= aim.count) return false;
    note();
    errno = aim.error;
    return true;
}

__attribute__((destructor)) void writeCount() {
    if (aim.call == Call::None) return;
    const char* file = std::getenv("CALC_FAIL_COUNT");
    if (file == nullptr) return;
    const int fd = open(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lu\n", aim.made);
    if (length > 0) (void)!write(fd, text, static_cast<std::size_t>(length));
    close(fd);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return failNow(Call::Alloc) ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) { return failNow(Call::Alloc) ? nullptr : __libc_calloc(count, size); }

void* realloc(void* old, std::size_t size) {
    if (old != nullptr && size == 0) return __libc_realloc(old, size);  // frees
    return failNow(Call::Alloc) ? nullptr : __libc_realloc(old, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    return failNow(Call::Alloc) ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* room = memalign(alignment, size);
    if (room == nullptr) return ENOMEM;
    *result = room;
    return 0;
}

void* valloc(std::size_t size) { return memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size); }

int tcsetattr(int fd, int when, const struct termios* modes) {
    using Real = int (*)(int, int, const struct termios*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
    if (modes != nullptr && (modes->c_lflag & ICANON) != 0 && failNow(Call::Restore)) return -1;
    return real(fd, when, modes);
}

}  // extern "C"
