#pragma once
// Sends each frame to the terminal in one write. The terminal library writes straight to its
// descriptor and empties its queue at every cursor movement, so a frame would leave in dozens
// of small writes that a slow line (ssh) shows one by one. While a batch is open the library's
// descriptor points at an in-memory file; closing the batch points it back at the terminal and
// writes what was gathered in one go.
#include <string>

namespace calc {

class OutputBatch {
public:
    // fd: the descriptor the library writes to; the batch never closes it. Without an
    // in-memory file (or with fd -1) output goes straight through, unbatched.
    explicit OutputBatch(int fd);
    ~OutputBatch();
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;

    // Gathers what is written to fd from now on.
    void open();
    // Points fd back at the terminal and writes the gathered bytes there at once.
    void send();
    // Points fd back at the terminal and throws the gathered bytes away.
    void drop();

    bool batching() const { return memory_ >= 0; }

private:
    bool pointBack();

    int fd_;
    int terminal_ = -1;  // the terminal, kept while fd points at the batch
    int memory_ = -1;
    bool open_ = false;
    std::string bytes_;
};

// Keeps a batch open for a scope (a frame).
class BatchedFrame {
public:
    explicit BatchedFrame(OutputBatch& batch) : batch_(batch) { batch_.open(); }
    ~BatchedFrame() { batch_.send(); }
    BatchedFrame(const BatchedFrame&) = delete;
    BatchedFrame& operator=(const BatchedFrame&) = delete;

private:
    OutputBatch& batch_;
};

}  // namespace calc
