// Files on Windows, the simulator's own platform: names pass through nearly as they are, and a
// name that Windows takes for one of its devices is refused.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "host/platform/internal.h"
#include "host/platform/platform.h"

namespace platform::internal {
namespace {

// The component of a native path that names one of Windows' devices, or empty when none does.
// Windows takes such a name in any folder, in any case and with any extension ("nul.scn",
// "Aux.txt", "COM1.tar.gz", "con " with trailing blanks) as the device itself, so a save to it
// would be lost and a read would take the device's bytes.
std::string device_name_in(const std::string& path) {
    static const char* const DEVICES[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        // The stem: up to the first dot or stream colon, without trailing blanks.
        std::string stem = component.substr(0, component.find_first_of(".:"));
        while (!stem.empty() && stem.back() == ' ') stem.pop_back();
        std::string upper;
        for (char c : stem) upper += ascii::to_upper(c);
        bool device = std::any_of(std::begin(DEVICES), std::end(DEVICES),
                                  [&](const char* name) { return upper == name; });
        // COM0 to COM9 and LPT0 to LPT9, and with the superscript digits 1, 2 and 3 of the
        // Windows code page.
        if (upper.size() == 4 &&
            (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0)) {
            const unsigned char digit = static_cast<unsigned char>(upper[3]);
            device =
                (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
        }
        if (device) return component;
    }
    return std::string();
}

}  // namespace

int last_error_number() {
    switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

namespace {

// True when the path is a symbolic link or a junction, whose target a write would reach. Other
// reparse points (a file kept in the cloud, say) are files of their own.
bool is_link(const std::string& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
    WIN32_FIND_DATAA found{};
    const HANDLE search = ::FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    return found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
           found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
}

// An open handle of a disk file as a C stream with `mode`; the handle is closed on failure.
std::FILE* stream_of(HANDLE handle, const char* mode, int flags) {
    const bool text = std::string(mode).find('b') == std::string::npos;
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle),
                                     flags | (text ? _O_TEXT : _O_BINARY));
    if (fd == -1) {
        ::CloseHandle(handle);
        errno = EIO;
        return nullptr;
    }
    std::FILE* file = ::_fdopen(fd, mode);
    if (file == nullptr) ::_close(fd);
    return file;
}

}  // namespace

std::string last_error_text() {
    const DWORD code = ::GetLastError();
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message =
        length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

std::string module_file_name(const std::string& component) {
    return component;
}

bool exists_as_written(const std::string&) {
    // The file system matches names ignoring case itself: every name is found as written.
    return true;
}

std::string existing_name(const std::string&, const std::string& component) {
    // The file system matches names ignoring case itself.
    return component;
}

std::string device_refusal(const std::string& path) {
    const std::string device = device_name_in(path);
    if (device.empty()) return std::string();
    return "\"" + device + "\" is the name of a Windows device, not of a file";
}

bool is_regular_file(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool delete_native(const std::string& path) {
    return ::DeleteFileA(path.c_str()) != 0;
}

bool seek_file(std::FILE* file, std::uint64_t offset, int whence) {
    return ::_fseeki64(file, static_cast<__int64>(offset), whence) == 0;
}

std::int64_t file_position(std::FILE* file) {
    return ::_ftelli64(file);
}

bool prepare_write(const std::string& target, WriteTarget&, std::string& reason) {
    // Replacing by a rename would pass over the target's read-only mark; the mark is honoured.
    const DWORD attributes = ::GetFileAttributesA(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (is_link(target, attributes)) {
        reason = "it is a symbolic link";
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = "it is a folder";
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        reason = "the file is read-only";
        return false;
    }
    return true;
}

std::FILE* open_regular(const std::string& path, const char* mode, std::string& refusal) {
    const char kind = mode[0];
    if (kind != 'r' && kind != 'w' && kind != 'a') {
        errno = EINVAL;
        return nullptr;
    }
    const bool update = std::string(mode).find('+') != std::string::npos;
    const bool writes = kind != 'r' || update;
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            refusal = "it is a folder";
            return nullptr;
        }
        if (writes && is_link(path, attributes)) {
            refusal = "it is a symbolic link";
            return nullptr;
        }
    }
    DWORD access = kind == 'r' ? GENERIC_READ : GENERIC_WRITE;
    if (update) access = GENERIC_READ | GENERIC_WRITE;
    const HANDLE handle = ::CreateFileA(
        path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        kind == 'r' ? OPEN_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = last_error_number();
        return nullptr;
    }
    // A pipe or a character device (a console, a port) opens as a file would: refused here.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        refusal = "it is a device or a pipe, not a regular file";
        errno = EINVAL;
        return nullptr;
    }
    if (kind == 'w' && !::SetEndOfFile(handle)) {
        errno = last_error_number();
        ::CloseHandle(handle);
        return nullptr;
    }
    int flags = writes ? (update ? _O_RDWR : _O_WRONLY) : _O_RDONLY;
    if (kind == 'a') flags |= _O_APPEND;
    return stream_of(handle, mode, flags);
}

bool opens_for_reading(const std::string& path) {
    std::string refusal;
    std::FILE* file = open_regular(path, "rb", refusal);
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

std::FILE* create_new(const std::string& path, bool& taken) {
    // CREATE_NEW fails on any name that is there, a link too, which it never follows.
    const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = last_error_number();
        taken = errno == EEXIST;
        return nullptr;
    }
    taken = false;
    std::FILE* file = stream_of(handle, "wb", _O_WRONLY);
    if (file == nullptr) ::DeleteFileA(path.c_str());
    return file;
}

std::int64_t stream_size(std::FILE* file) {
    return ::_filelengthi64(::_fileno(file));
}

void set_mode(std::FILE*, unsigned) {}

bool replace_file(const std::string& part, const std::string& target, std::string& reason) {
    if (::MoveFileExA(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    reason = "the old file cannot be replaced: " + last_error_text();
    return false;
}

}  // namespace platform::internal

namespace platform {

bool file_stamp(const std::string& native_path, FileStamp& stamp) {
    // The C runtime's stat, in whole seconds, as the standard library's file times have them
    // here: a time set through std::filesystem reads back the same.
    struct _stat64 info {};
    if (::_stat64(native_path.c_str(), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)
        return false;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modified = static_cast<std::int64_t>(info.st_mtime);
    return true;
}

}  // namespace platform
