#pragma once
// Sends each frame to the terminal in one write. The terminal library writes straight to its
// descriptor and empties its queue at every cursor movement, so a frame would leave in dozens
// of small writes that a slow line (ssh) shows one by one. While a batch is open the library's
// descriptor points at a pipe held in memory (no file-size limit applies to it); closing the
// batch points it back at the terminal and writes what was gathered in one go.
#include <string>
#include <string_view>

#include "platform/system_calls.hpp"

namespace calc {

// How long a terminal may take no output at all before it counts as gone.
constexpr int TerminalPatienceMs = 30'000;

class OutputBatch {
public:
    // fd: the descriptor the library writes to; the batch never closes it. Without a pipe
    // (or with fd -1) output goes straight through, unbatched. patienceMs: see writeAll.
    explicit OutputBatch(int fd, int patienceMs = TerminalPatienceMs);
    ~OutputBatch();
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;

    // Gathers what is written to fd from now on.
    void open();
    // Points fd back at the terminal and writes the gathered bytes there at once.
    Delivery send();
    // Points fd back at the terminal and throws the gathered bytes away.
    void drop();
    // For a terminal that is gone: whatever the library still writes to fd (its last modes
    // included) goes nowhere, so that nothing waits for a terminal that takes no output.
    void abandon();

    bool batching() const { return pipeIn_ >= 0; }

private:
    bool pointBack();

    int fd_;
    int patienceMs_;
    int terminal_ = -1;  // the terminal, kept while fd points at the batch
    int sending_ = -1;  // the terminal opened anew without blocking, when it can be; else terminal_
    int pipeIn_ = -1;
    int pipeOut_ = -1;
    bool open_ = false;
    bool cut_ = false;  // the last batch could not be read back whole
    std::string bytes_;
};

// Keeps a batch open for a scope (a frame); finish() sends it and tells how it went.
class BatchedFrame {
public:
    explicit BatchedFrame(OutputBatch& batch) : batch_(batch) { batch_.open(); }
    ~BatchedFrame() {
        if (!finished_) batch_.send();
    }
    BatchedFrame(const BatchedFrame&) = delete;
    BatchedFrame& operator=(const BatchedFrame&) = delete;

    Delivery finish() {
        finished_ = true;
        return batch_.send();
    }

private:
    OutputBatch& batch_;
    bool finished_ = false;
};

}  // namespace calc
