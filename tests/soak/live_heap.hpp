#pragma once
// The bytes and blocks the soak executable holds on the heap right now, counted by its own
// operator new and delete.
#include <cstddef>

namespace calc::soak {

struct LiveHeap {
    std::size_t bytes = 0;
    std::size_t blocks = 0;
};

LiveHeap liveHeap();

}  // namespace calc::soak
