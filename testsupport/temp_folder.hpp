#pragma once
// The one temporary-folder helper of the C++ tests: a new folder of this user's (mode 0700, a
// name no other process can have taken), removed whole when the helper goes, whatever the test
// left in it (folders it closed, links it planted: a link is removed, never followed).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace calc {

class TempFolder {
public:
    // A folder named stem.XXXXXX in parent (the temporary folder when empty). Under /tmp its
    // path is short enough for a socket inside it.
    explicit TempFolder(const std::string& stem = "calc-test", const std::filesystem::path& parent = {});
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

    // What the file of that name holds (nothing when it cannot be read).
    std::string bytesOf(const std::filesystem::path& name) const;
    // Writes the file of that name anew with the bytes; returns its path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const;
    // The names the folder holds, sorted.
    std::vector<std::string> names() const;

private:
    std::filesystem::path path_;
};

}  // namespace calc
