// Every operator new and delete of the soak executable passes through here and keeps count
// of the live heap; the blocks come from malloc, so the sanitizers still watch them.
#include "tests/soak/live_heap.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> liveBlocks{0};

void* take(std::size_t size) noexcept {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) {
        liveBytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
        liveBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    return p;
}

void give(void* p) noexcept {
    if (p == nullptr) return;
    liveBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

void* takeOrThrow(std::size_t size) {
    if (void* p = take(size)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace calc::soak {

LiveHeap liveHeap() { return {liveBytes.load(), liveBlocks.load()}; }

}  // namespace calc::soak

// Out of line, so that the compiler does not pair the malloc and free inside with the new
// and delete of their callers.
[[gnu::noinline]] void* operator new(std::size_t size) { return takeOrThrow(size); }
[[gnu::noinline]] void* operator new[](std::size_t size) { return takeOrThrow(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { give(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { give(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { give(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { give(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }
