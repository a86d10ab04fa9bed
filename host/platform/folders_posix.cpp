// Folders on POSIX: listing by pattern, the working folder, absolute paths and the executable's
// folder.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "host/platform/internal.h"
#include "host/platform/platform.h"

namespace platform {

// Wraps the POSIX folder calls: a failed lookup comes back as an empty result, and only
// set_working_folder reports a reason, worded from errno. The working folder is state of the whole
// process, so relative paths given to list_files or absolute_path mean something else after
// set_working_folder succeeds.
std::vector<std::string> list_files(const char* pattern) {
    std::vector<std::string> names;
    if (pattern == nullptr) return names;
    const auto [host_folder, name_pattern] = internal::split_last(pattern);
    const std::string folder = host_folder.empty() ? std::string() : native_path(host_folder);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!internal::matches_pattern(name, name_pattern)) continue;
        // The entry is tested under its folder, since a bare name would be looked up in the
        // working folder; the caller still gets the bare name.
        std::string path = folder;
        internal::append_component(path, name);
        if (internal::is_regular_file(path)) names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

bool set_working_folder(const std::string& native_folder, std::string* error) {
    if (::chdir(native_folder.c_str()) == 0) return true;
    if (error) *error = error_text(errno);
    return false;
}

std::string working_folder() {
    std::string folder(256, '\0');
    // ERANGE means the buffer is too small, so it doubles (256, 512, ...); any other error ends
    // the loop.
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return std::string();
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

std::string absolute_path(const std::string& native_path) {
    if (!native_path.empty() && native_path.front() == '/') return native_path;
    std::string path = working_folder();
    if (native_path.empty() || native_path == ".") return path;
    internal::append_component(path, native_path);
    return path;
}

std::string executable_folder() {
    std::string path(512, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length <= 0) return std::string();
        // readlink cuts a long path silently and adds no terminator, so a completely filled buffer
        // (512 of 512) counts as cut and is retried at 1024.
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        if (path.size() >= 65536) return std::string();  // no real path is that long
        path.resize(path.size() * 2);
    }
    const std::size_t cut = path.find_last_of('/');
    // "/opt/app/run" gives "/opt/app"; "/run" has its cut at 0 and keeps the slash, giving "/".
    return cut == std::string::npos ? std::string() : path.substr(0, cut == 0 ? 1 : cut);
}

}  // namespace platform
