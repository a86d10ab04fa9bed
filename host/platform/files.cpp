// Host file names mapped to native paths, and files opened, read and written by them: what is
// the same on every system. What differs lives in files_posix.cpp and files_windows.cpp.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "host/platform/faults.h"
#include "host/platform/internal.h"
#include "host/platform/platform.h"

namespace platform {
namespace internal {

namespace {

// Files opened since the process started. The simulator is single-threaded, so a plain counter.
long g_files_opened = 0;

}  // namespace

// The common words are the same on every platform (the C runtimes word them differently);
// others are the system's.
std::string error_text(int code) {
    switch (code) {
        case ENOENT:
            return "no such file or directory";
        case EACCES:
            return "permission denied";
        case EIO:
            return "input/output error";
        case ENOSPC:
            return "no space left on device";
        case EBUSY:
            return "device or resource busy";
        case EFBIG:
            return "file too large";
        case 0:
            return "unknown error";
        default:
            break;
    }
    std::string text = std::strerror(code);
    if (!text.empty()) text[0] = ascii::to_lower(text[0]);
    return text;
}

std::FILE* open_native(const std::string& path, const char* mode) {
    if (g_faults_armed && take_fault(FaultKind::OPEN, path)) {
        errno = EACCES;
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file != nullptr) ++g_files_opened;
    return file;
}

namespace {

// Writes all of `data` to `file`; false (with errno set) when the disk takes less. An armed
// WRITE fault lets its bytes through and then fails as a full disk does.
bool write_all(std::FILE* file, const std::string& data, const std::string& path) {
    Fault fault;
    if (g_faults_armed && take_fault(FaultKind::WRITE, path, &fault)) {
        std::fwrite(data.data(), 1, std::min(fault.at_byte, data.size()), file);
        errno = ENOSPC;
        return false;
    }
    errno = 0;
    return std::fwrite(data.data(), 1, data.size(), file) == data.size();
}

// Writes all of `data` and closes the file; false with errno's words in `reason` when the write
// or, for what the buffer still held, the close fails (a full disk shows in either).
bool write_and_close(std::FILE* file, const std::string& data, const std::string& path,
                     std::string& reason) {
    bool written = write_all(file, data, path);
    int failure = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (!written) reason = "writing it failed: " + error_text(failure);
    return written;
}

}  // namespace
}  // namespace internal

std::string native_path(const std::string& host_name) {
    internal::HostName split = internal::split_host_name(host_name);
    if (!split.components.empty()) {
        split.components.back() = internal::module_file_name(split.components.back());
    }
    std::string path;
    if (split.absolute) path += internal::SEPARATOR;
    // Once a component matches nothing, the folders below it cannot exist either: the rest is
    // kept as written without looking.
    bool looking = true;
    for (const std::string& component : split.components) {
        const std::size_t parent_length = path.size();
        internal::append_component(path, component);
        if (!looking || component == "..") continue;
        const std::string found = internal::existing_name(path.substr(0, parent_length), component);
        if (found.empty()) {
            looking = false;
        } else if (found != component) {
            path.resize(parent_length);
            internal::append_component(path, found);
        }
    }
    // A name of only separators and "." components is the working folder.
    if (path.empty() && !host_name.empty()) return std::string(".");
    return path;
}

std::FILE* open_file(const char* host_name, const char* mode) {
    if (host_name == nullptr || mode == nullptr) return nullptr;
    const std::string path = native_path(host_name);
    if (!internal::device_refusal(path).empty()) return nullptr;
    return internal::with_read_fault(internal::open_native(path, mode), path, mode);
}

bool delete_file(const char* host_name) {
    return host_name != nullptr && internal::delete_native(native_path(host_name));
}

bool file_exists(const char* host_name) {
    return host_name != nullptr && internal::is_regular_file(native_path(host_name));
}

long files_opened() {
    return internal::g_files_opened;
}

bool read_file(const char* host_name, std::string& out, std::size_t max_bytes, std::string* error) {
    auto fail = [error](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (host_name == nullptr) return fail("no file name");
    const std::string path = native_path(host_name);
    const std::string refusal = internal::device_refusal(path);
    if (!refusal.empty()) return fail(refusal);
    std::FILE* file = internal::open_native(path, "rb");
    if (file == nullptr) return fail("it cannot be opened: " + internal::error_text(errno));
    // An armed READ fault lets its bytes through and then fails as a failing device does.
    Fault fault;
    const bool faulty =
        internal::g_faults_armed && internal::take_fault(FaultKind::READ, path, &fault);
    std::string data;
    char buffer[65536];
    std::size_t count = 0;
    bool too_large = false;
    bool failed = false;
    int failure = 0;
    while (!too_large) {
        std::size_t wanted = sizeof buffer;
        if (faulty) {
            if (data.size() >= fault.at_byte) {
                failed = true;
                failure = EIO;
                break;
            }
            wanted = std::min(wanted, fault.at_byte - data.size());
        }
        errno = 0;
        count = std::fread(buffer, 1, wanted, file);
        if (count == 0) break;
        // Reading stops one block past the limit, so an endless device costs no more memory.
        too_large = count > max_bytes - data.size();
        data.append(buffer, count);
    }
    // A read error (a folder opened as a file, a failing device) is not an end of file.
    if (!failed && std::ferror(file) != 0) {
        failed = true;
        failure = errno;
    }
    std::fclose(file);
    if (too_large) return fail("it is larger than " + std::to_string(max_bytes) + " bytes");
    // What arrived before the failure is dropped: half a file is never taken for the whole.
    if (failed)
        return fail(failure != 0 ? "reading it failed: " + internal::error_text(failure)
                                 : "reading it failed");
    out = std::move(data);
    return true;
}

bool write_file(const char* host_name, const std::string& data, std::string* error) {
    auto fail = [error](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (host_name == nullptr) return fail("no file name");
    std::string target = native_path(host_name);
    std::string reason = internal::device_refusal(target);
    if (!reason.empty()) return fail(reason);
    internal::WriteTarget how;
    if (!internal::prepare_write(target, how, reason)) return fail(reason);
    if (how.in_place) {
        std::FILE* file = internal::open_native(target, "wb");
        if (file == nullptr)
            return fail("it cannot be opened for writing: " + internal::error_text(errno));
        return internal::write_and_close(file, data, target, reason) || fail(reason);
    }
    // The content goes to a scratch file beside the target, which then takes the target's place,
    // so a failed write leaves the old content whole.
    const std::string part = target + internal::PART_SUFFIX;
    std::FILE* file = internal::open_native(part, "wb");
    if (file == nullptr)
        return fail("its folder is missing or may not be written: " + internal::error_text(errno));
    if (how.keep_mode) internal::set_mode(file, how.mode);
    if (internal::write_and_close(file, data, part, reason)) {
        if (internal::g_faults_armed && internal::take_fault(FaultKind::RENAME, target)) {
            reason = "the old file cannot be replaced: " + internal::error_text(EBUSY);
        } else if (internal::replace_file(part, target, reason)) {
            return true;
        }
    }
    // Nothing of a failed write stays behind: the old file is as it was, the scratch file goes.
    std::remove(part.c_str());
    return fail(reason);
}

}  // namespace platform
