// Files on POSIX: a case-sensitive file system, where each component of a host name is looked up
// ignoring ASCII case when the exact one is missing, and where "X.dll" means "X.so".
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/platform/internal.h"

namespace platform::internal {
namespace {

bool exists_exactly(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The entry of `folder` ("" is the working folder) whose name equals `component` ignoring ASCII
// case, first in listing order; empty when there is none.
std::string find_ignoring_case(const std::string& folder, const std::string& component) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return std::string();
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (equals_ignoring_case(name, component)) {
            found = name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::string module_file_name(const std::string& component) {
    static const std::string DLL = ".dll";
    if (component.size() > DLL.size() &&
        equals_ignoring_case(component.substr(component.size() - DLL.size()), DLL)) {
        return component.substr(0, component.size() - DLL.size()) + ".so";
    }
    return component;
}

std::string existing_name(const std::string& folder, const std::string& component) {
    std::string path = folder;
    append_component(path, component);
    if (exists_exactly(path)) return component;
    return find_ignoring_case(folder, component);
}

std::string device_refusal(const std::string&) {
    return std::string();
}

bool is_regular_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool delete_native(const std::string& path) {
    // unlink, not remove: remove would delete an empty folder of that name as well.
    return ::unlink(path.c_str()) == 0;
}

bool seek_file(std::FILE* file, std::uint64_t offset, int whence) {
    return ::fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

std::int64_t file_position(std::FILE* file) {
    return ::ftello(file);
}

bool prepare_write(std::string& target, WriteTarget& how, std::string& reason) {
    // A link is followed to the file it names; a device or pipe cannot be replaced and is
    // written in place.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists) return true;
    if (S_ISDIR(existing.st_mode)) {
        reason = "it is a folder";
        return false;
    }
    // A rename needs only the folder's permission, so the target's own is checked first: a file
    // that no one may write (which even the superuser's access() would pass) or that this user
    // may not write is left alone.
    if ((existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
        reason = "the file is read-only";
        return false;
    }
    if (!S_ISREG(existing.st_mode)) {
        how.in_place = true;
        return true;
    }
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) != nullptr) target = resolved;
    how.keep_mode = true;
    how.mode = existing.st_mode & 07777;
    return true;
}

void set_mode(std::FILE* file, unsigned mode) {
    (void)::fchmod(::fileno(file), static_cast<mode_t>(mode));
}

bool replace_file(const std::string& part, const std::string& target, std::string& reason) {
    if (std::rename(part.c_str(), target.c_str()) == 0) return true;
    reason = "the old file cannot be replaced: " + error_text(errno);
    return false;
}

}  // namespace platform::internal
