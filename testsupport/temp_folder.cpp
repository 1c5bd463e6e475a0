/*
 * Makes the folder with mkdtemp, which creates it with mode 0700 under a freshly chosen name. The
 * destructor removes the whole tree, and when the first removal fails it opens every folder inside
 * and tries once more. The file helpers read, write and list whole files directly under that path.
 */
#include "testsupport/temp_folder.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace calc {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& stem, const fs::path& parent) {
    // With an empty parent the pattern lies in the system temporary folder, and mkdtemp replaces
    // the six X in place, so pattern becomes the folder's path.
    std::string pattern = ((parent.empty() ? fs::temp_directory_path() : parent) / (stem + ".XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot make a folder like " + pattern);
    // path_ is set only after success, so a throw leaves nothing to remove.
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (!ec) return;
    // A folder the test closed: open every folder (never through a link), then once more.
    const auto open = [](const fs::path& folder) {
        std::error_code ignored;
        // Adds owner read, write and search without touching other bits; errors are ignored so one
        // folder cannot stop the rest.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    };
    open(path_);
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink(ec) && it->is_directory(ec)) open(it->path());
    fs::remove_all(path_, ec);
}

std::string TempFolder::bytesOf(const fs::path& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::path TempFolder::write(const fs::path& name, std::string_view bytes) const {
    // An output stream opened without append truncates, so the file holds exactly these bytes.
    std::ofstream(path_ / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path_ / name;
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(path_)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
}

}  // namespace calc
