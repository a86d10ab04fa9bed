// Folders on Windows: listing by pattern, the working folder, absolute paths and the
// executable's folder.
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "host/platform/internal.h"
#include "host/platform/platform.h"

namespace platform {

std::vector<std::string> list_files(const char* pattern) {
    std::vector<std::string> names;
    if (pattern == nullptr) return names;
    const auto [host_folder, name_pattern] = internal::split_last(pattern);
    const std::string folder = host_folder.empty() ? std::string() : native_path(host_folder);
    // Every entry is listed and matched here, so that the wildcards mean the same as on POSIX
    // (Windows' own matching also matches the short 8.3 names).
    const std::string search = folder.empty() ? std::string("*") : folder + "\\*";
    WIN32_FIND_DATAA entry;
    HANDLE find = ::FindFirstFileA(search.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            internal::matches_pattern(entry.cFileName, name_pattern)) {
            names.emplace_back(entry.cFileName);
        }
    } while (::FindNextFileA(find, &entry) != 0);
    ::FindClose(find);
    return names;
}

bool set_working_folder(const std::string& native_folder, std::string* error) {
    if (::SetCurrentDirectoryA(native_folder.c_str()) != 0) return true;
    // Worded as on POSIX, from the error number.
    if (error) *error = error_text(internal::last_error_number());
    return false;
}

std::string working_folder() {
    const DWORD size = ::GetCurrentDirectoryA(0, nullptr);
    if (size == 0) return std::string();
    std::string folder(size, '\0');
    const DWORD length = ::GetCurrentDirectoryA(size, folder.data());
    folder.resize(length < size ? length : 0);
    return folder;
}

std::string absolute_path(const std::string& native_path) {
    const DWORD size = ::GetFullPathNameA(native_path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return native_path;
    std::string path(size, '\0');
    const DWORD length = ::GetFullPathNameA(native_path.c_str(), size, path.data(), nullptr);
    if (length == 0 || length >= size) return native_path;
    path.resize(length);
    return path;
}

std::string executable_folder() {
    std::string path(512, '\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::string();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 65536) return std::string();  // no real path is that long
        path.resize(path.size() * 2);
    }
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut == 0 ? 1 : cut);
}

}  // namespace platform
