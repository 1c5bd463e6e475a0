#include "platform/system_files.hpp"

#include "console/error.hpp"
#include "platform/files.hpp"

namespace calc {

namespace {

// A file reader whose failed reads raise the disk's error code.
class FileSource : public ByteSource {
public:
    int open(const std::string& path) { return file_.open(path); }
    int peek() override { return checked(file_.peek()); }
    int get() override { return checked(file_.get()); }

private:
    int checked(int c) {
        if (c < 0 && file_.error() != 0) raiseError(diskErrorCode(file_.error()));
        return c;
    }

    FileReader file_;
};

}  // namespace

std::unique_ptr<ByteSource> SystemFiles::openForReading(const std::string& path) {
    auto source = std::make_unique<FileSource>();
    // A FIFO, a device or a folder is taken for a missing file.
    if (const int error = source->open(path)) raiseError(diskErrorCode(error));
    return source;
}

}  // namespace calc
