#pragma once
// Paths as plain text: the programs only ever join a folder and a file name, and take the
// folder of a file.
#include <string>
#include <string_view>

namespace calc {

// "folder/name"; an empty folder, or one that already ends in "/", takes the name as it is.
inline std::string inFolder(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

// Everything before the last "/": "." when there is none, "/" for a file at the root.
inline std::string folderOf(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

}  // namespace calc
