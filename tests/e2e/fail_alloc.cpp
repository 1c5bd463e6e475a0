// Loaded before libc in the memory tests: in the one program that CALC_FAIL_ALLOC names, the
// N-th allocation and every one after it fail, as when memory has run out for good.
//
//   CALC_FAIL_ALLOC=PROGRAM:N        N counts the allocations from the start of the process (1 is
//                                    the first); 0 fails none, for counting
//   CALC_FAIL_ALLOC_COUNT=FILE       at a normal end the number of allocations made is written
//                                    to FILE (by the process that reaches it first)
//
// malloc, calloc, realloc and the aligned allocations all count; the C++ runtime's operator new
// and the other libraries' allocations pass through them. A child made by fork goes on counting
// from where its parent stood.
#include <errno.h>
#include <fcntl.h>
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

bool active = false;
bool settingRead = false;
unsigned long failFrom = 0;  // 0: none fail
unsigned long made = 0;

void readSetting() {
    settingRead = true;
    const char* setting = std::getenv("CALC_FAIL_ALLOC");
    if (setting == nullptr) return;
    const char* colon = std::strchr(setting, ':');
    if (colon == nullptr) return;
    const std::size_t nameLength = static_cast<std::size_t>(colon - setting);
    if (std::strlen(program_invocation_short_name) != nameLength ||
        std::strncmp(program_invocation_short_name, setting, nameLength) != 0)
        return;
    active = true;
    failFrom = std::strtoul(colon + 1, nullptr, 10);
}

// Whether this allocation is to fail; counts it.
bool failNow() {
    if (!settingRead) readSetting();
    if (!active) return false;
    ++made;
    if (failFrom == 0 || made < failFrom) return false;
    errno = ENOMEM;
    return true;
}

__attribute__((destructor)) void writeCount() {
    if (!active) return;
    const char* file = std::getenv("CALC_FAIL_ALLOC_COUNT");
    if (file == nullptr) return;
    const int fd = open(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lu\n", made);
    if (length > 0) (void)!write(fd, text, static_cast<std::size_t>(length));
    close(fd);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return failNow() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) { return failNow() ? nullptr : __libc_calloc(count, size); }

void* realloc(void* old, std::size_t size) {
    if (old != nullptr && size == 0) return __libc_realloc(old, size);  // frees
    return failNow() ? nullptr : __libc_realloc(old, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    return failNow() ? nullptr : __libc_memalign(alignment, size);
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

}  // extern "C"
