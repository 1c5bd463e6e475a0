#include "testsupport/temp_folder.hpp"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace calc {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& stem, const fs::path& parent) {
    std::string pattern = ((parent.empty() ? fs::temp_directory_path() : parent) / (stem + ".XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot make a folder like " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (!ec) return;
    // A folder the test closed: open every folder (never through a link), then once more.
    const auto open = [](const fs::path& folder) {
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    };
    open(path_);
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink(ec) && it->is_directory(ec)) open(it->path());
    fs::remove_all(path_, ec);
}

}  // namespace calc
