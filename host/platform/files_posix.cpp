// Files on POSIX: a case-sensitive file system, where each component of a host name is looked up
// ignoring ASCII case when the exact one is missing, and where "X.dll" means "X.so".
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/platform/internal.h"
#include "host/platform/platform.h"

namespace platform::internal {
namespace {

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

// Why a file of this type is not opened or replaced as a file; empty for a regular file.
std::string type_refusal(mode_t type) {
    if (S_ISREG(type)) return std::string();
    if (S_ISDIR(type)) return "it is a folder";
    if (S_ISLNK(type)) return "it is a symbolic link";
    if (S_ISFIFO(type)) return "it is a named pipe (FIFO), not a regular file";
    if (S_ISCHR(type)) return "it is a character device, not a regular file";
    if (S_ISBLK(type)) return "it is a block device, not a regular file";
    if (S_ISSOCK(type)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

// The open flags of a C stdio mode, and whether it truncates; false for a mode that is none.
bool open_flags(const char* mode, int& flags, bool& truncate) {
    truncate = false;
    switch (mode[0]) {
        case 'r':
            flags = O_RDONLY;
            break;
        case 'w':
            flags = O_WRONLY | O_CREAT;
            truncate = true;
            break;
        case 'a':
            flags = O_WRONLY | O_CREAT | O_APPEND;
            break;
        default:
            return false;
    }
    for (const char* c = mode + 1; *c != '\0'; ++c) {
        if (*c == '+') flags = (flags & ~O_ACCMODE) | O_RDWR;
        if (*c == 'x') flags |= O_EXCL;
    }
    return true;
}

}  // namespace

std::string module_file_name(const std::string& component) {
    constexpr std::string_view DLL = ".dll";
    if (component.size() > DLL.size() &&
        equals_ignoring_case(std::string_view(component).substr(component.size() - DLL.size()),
                             DLL)) {
        return component.substr(0, component.size() - DLL.size()) + ".so";
    }
    return component;
}

bool exists_as_written(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string existing_name(const std::string& folder, const std::string& component) {
    std::string path = folder;
    append_component(path, component);
    if (exists_as_written(path)) return component;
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

bool prepare_write(const std::string& target, WriteTarget& how, std::string& reason) {
    // The name itself is looked at, not what a link names: a link is refused, so a save neither
    // writes through it to a file elsewhere nor replaces it.
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) != 0) return true;
    reason = type_refusal(existing.st_mode);
    if (!reason.empty()) return false;
    // A rename needs only the folder's permission, so the target's own is checked first: a file
    // that no one may write (which even the superuser's access() would pass) or that this user
    // may not write is left alone.
    if ((existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
        reason = "the file is read-only";
        return false;
    }
    how.keep_mode = true;
    how.mode = existing.st_mode & 07777;
    return true;
}

std::FILE* open_regular(const std::string& path, const char* mode, std::string& refusal) {
    int flags = 0;
    bool truncate = false;
    if (!open_flags(mode, flags, truncate)) {
        errno = EINVAL;
        return nullptr;
    }
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    // Looked at before it is opened, so that a device is not even opened (opening some does
    // something of its own); a write looks at the name itself, a read at what a link names.
    struct stat info {};
    if ((writes ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info)) == 0) {
        refusal = type_refusal(info.st_mode);
        if (!refusal.empty()) return nullptr;
    }
    // Without blocking, since a FIFO's open waits for its other end; checked again once open, as
    // the name may have changed in between.
    flags |= O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (writes) flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        if (writes && errno == ELOOP) refusal = "it is a symbolic link";
        return nullptr;
    }
    auto refuse = [fd](int code) {
        ::close(fd);
        errno = code;
        return nullptr;
    };
    if (::fstat(fd, &info) != 0) return refuse(errno);
    refusal = type_refusal(info.st_mode);
    if (!refusal.empty()) return refuse(EINVAL);
    if (truncate && ::ftruncate(fd, 0) != 0) return refuse(errno);
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) return refuse(errno);
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) return refuse(errno);
    return file;
}

bool opens_for_reading(const std::string& path) {
    // As open_regular opens for reading, without the stream.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

std::FILE* create_new(const std::string& path, bool& taken) {
    // O_EXCL with O_CREAT fails on any name that is there, a link too (which it never follows).
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    taken = fd < 0 && errno == EEXIST;
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int code = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = code;
    }
    return file;
}

std::int64_t stream_size(std::FILE* file) {
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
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

namespace platform {

bool file_stamp(const std::string& native_path, FileStamp& stamp) {
    struct stat info {};
    if (::stat(native_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                     static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return true;
}

}  // namespace platform
