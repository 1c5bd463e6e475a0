#pragma once
// Bytes taken one at a time from wherever they come from: a file through the files port, or
// text already in memory. The readers of the colour file and the text pages work on this.

#include <string>
#include <utility>

namespace calc {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The byte at the reading place, or -1 at the end; a failed read raises its error code.
    virtual int peek() = 0;
    // The byte at the reading place, then the place moves one byte on; -1 at the end.
    virtual int get() = 0;
};

// Bytes held in memory.
class StringSource : public ByteSource {
public:
    explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
    int peek() override { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : -1; }
    int get() override {
        const int c = peek();
        if (c >= 0) ++pos_;
        return c;
    }

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

}  // namespace calc
