// Host file names mapped to native paths, and files opened, read and written by them: what is
// the same on every system. What differs lives in files_posix.cpp and files_windows.cpp.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "host/platform/faults.h"
#include "host/platform/internal.h"
#include "host/platform/platform.h"

namespace platform {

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

namespace internal {

namespace {

// Files opened since the process started. The simulator is single-threaded, so a plain counter.
long g_files_opened = 0;

}  // namespace

// The common words are the same on every platform (the C runtimes word them differently);
// others are the system's.

std::FILE* open_native(const std::string& path, const char* mode, std::string* refusal) {
    if (g_faults_armed && take_fault(FaultKind::OPEN, path)) {
        errno = EACCES;
        return nullptr;
    }
    std::string why;
    std::FILE* file = open_regular(path, mode, why);
    if (file != nullptr) ++g_files_opened;
    if (refusal != nullptr) *refusal = why;
    return file;
}

namespace {

// Names that write_file tries for its scratch file before it gives up: each is new random
// letters, so only a folder that someone fills as fast as names are drawn runs out.
constexpr int SCRATCH_ATTEMPTS = 16;

// Sixteen random hexadecimal digits. The system's random device is joined by the clock, since
// some runtimes make the device deterministic; the exclusive creation is what keeps a write safe
// whatever the letters.
std::string random_letters() {
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::seed_seq seed{device(), device(), device(), static_cast<unsigned>(now),
                           static_cast<unsigned>(static_cast<std::uint64_t>(now) >> 32)};
        return std::mt19937_64(seed);
    }();
    static const char DIGITS[] = "0123456789abcdef";
    std::uint64_t bits = generator();
    std::string letters(16, '0');
    for (char& c : letters) {
        c = DIGITS[bits & 0xF];
        bits >>= 4;
    }
    return letters;
}

// Creates the scratch file for `target` under a new random name, which it leaves in `part`; null
// with errno set when no name could be created (an armed OPEN fault strikes here too).
std::FILE* create_scratch(const std::string& target, std::string& part) {
    for (int attempt = 0; attempt < SCRATCH_ATTEMPTS; ++attempt) {
        part = target + PART_SUFFIX + random_letters();
        if (g_faults_armed && take_fault(FaultKind::OPEN, part)) {
            errno = EACCES;
            return nullptr;
        }
        bool taken = false;
        std::FILE* file = create_new(part, taken);
        if (file != nullptr) {
            ++g_files_opened;
            return file;
        }
        if (!taken) return nullptr;
    }
    errno = EEXIST;
    return nullptr;
}

// Reads from the start of a file by host name into `out`: at most `max_bytes` bytes. With
// `whole`, a file that holds more is refused; without, its first `max_bytes` bytes are taken.
bool read_bounded(const char* host_name, std::string& out, std::size_t max_bytes, bool whole,
                  std::string* error) {
    auto fail = [error](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (host_name == nullptr) return fail("no file name");
    const std::string path = native_path(host_name);
    const std::string device = device_refusal(path);
    if (!device.empty()) return fail(device);
    std::string refusal;
    std::FILE* file = open_native(path, "rb", &refusal);
    if (file == nullptr)
        return fail(!refusal.empty() ? refusal : "it cannot be opened: " + error_text(errno));
    const auto larger = [&] { return "it is larger than " + std::to_string(max_bytes) + " bytes"; };
    // A file that says it is larger than the limit is refused before a byte of it is read.
    const std::int64_t size = stream_size(file);
    if (whole && size > 0 && static_cast<std::uint64_t>(size) > max_bytes) {
        std::fclose(file);
        return fail(larger());
    }
    // Unbuffered: each read takes from the file only what is asked, never a buffer's worth more.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // A whole read takes one byte past the limit, which tells a file that grew since it was
    // looked at; the string never holds more.
    const std::size_t cap = whole && max_bytes < SIZE_MAX ? max_bytes + 1 : max_bytes;
    // An armed READ fault lets its bytes through and then fails as a failing device does.
    Fault fault;
    const bool faulty = g_faults_armed && take_fault(FaultKind::READ, path, &fault);
    std::string data;
    if (size > 0) data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, cap)));
    char buffer[65536];
    bool failed = false;
    int failure = 0;
    while (data.size() < cap) {
        std::size_t wanted = std::min(sizeof buffer, cap - data.size());
        if (faulty) {
            if (data.size() >= fault.at_byte) {
                failed = true;
                failure = EIO;
                break;
            }
            wanted = std::min(wanted, fault.at_byte - data.size());
        }
        errno = 0;
        const std::size_t count = std::fread(buffer, 1, wanted, file);
        if (count == 0) break;
        if (data.capacity() < data.size() + count)
            data.reserve(std::min(cap, std::max(data.size() + count, 2 * data.capacity())));
        data.append(buffer, count);
    }
    // A read error (a failing device) is not an end of file.
    if (!failed && std::ferror(file) != 0) {
        failed = true;
        failure = errno;
    }
    std::fclose(file);
    // What arrived before the failure is dropped: half a file is never taken for the whole.
    if (failed)
        return fail(failure != 0 ? "reading it failed: " + error_text(failure)
                                 : "reading it failed");
    if (data.size() > max_bytes) return fail(larger());
    out = std::move(data);
    return true;
}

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

// The native path of a host name with each component as written (the module file's name made
// the platform's): what native_path gives when every component exists under that spelling.
// Built in one string, as split_host_name takes the name apart: empty components and "." left
// out, ".." kept.
std::string written_path(std::string_view host_name) {
    std::string path;
    path.reserve(host_name.size() + 1);
    std::size_t last = std::string::npos;  // where the last component starts in `path`
    std::size_t i = 0;
    if (!host_name.empty() && (host_name[0] == '\\' || host_name[0] == '/')) path += SEPARATOR;
    while (i < host_name.size()) {
        std::size_t end = i;
        while (end < host_name.size() && host_name[end] != '\\' && host_name[end] != '/') ++end;
        const std::size_t length = end - i;
        if (length > 0 && !(length == 1 && host_name[i] == '.')) {
            if (!path.empty() && path.back() != SEPARATOR) path += SEPARATOR;
            last = path.size();
            path.append(host_name, i, length);
        }
        i = end + 1;
    }
    if (last != std::string::npos) {
        const std::string named = module_file_name(path.substr(last));
        path.resize(last);
        path += named;
    }
    return path;
}

}  // namespace
}  // namespace internal

std::string native_path(std::string_view host_name) {
    // Most names are written as their files are spelt: then one look at the whole path settles
    // it, since a path that is there has every folder on its way under the names written, which
    // is what the walk below would find one component at a time.
    std::string written = internal::written_path(host_name);
    if (!written.empty() && internal::exists_as_written(written)) return written;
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

std::FILE* open_file(const char* host_name, const char* mode, std::string* error) {
    if (host_name == nullptr || mode == nullptr) {
        if (error) *error = "no file name";
        return nullptr;
    }
    const std::string path = native_path(host_name);
    if (const std::string device = internal::device_refusal(path); !device.empty()) {
        if (error) *error = device;
        return nullptr;
    }
    std::string refusal;
    std::FILE* file = internal::open_native(path, mode, &refusal);
    if (file == nullptr && error != nullptr) {
        // Callers may read errno too: it stays as the open left it.
        const int code = errno;
        if (!refusal.empty())
            *error = refusal;
        else if (mode[0] != 'r' && code == ENOENT)
            *error = "its folder is missing: " + error_text(code);
        else
            *error = "it cannot be opened: " + error_text(code);
        errno = code;
    }
    return internal::with_read_fault(file, path, mode);
}

bool file_opens(const char* host_name) {
    if (host_name == nullptr) return false;
    const std::string path = native_path(host_name);
    if (!internal::device_refusal(path).empty()) return false;
    if (internal::g_faults_armed && internal::take_fault(FaultKind::OPEN, path)) {
        errno = EACCES;
        return false;
    }
    if (!internal::opens_for_reading(path)) return false;
    ++internal::g_files_opened;
    return true;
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
    return internal::read_bounded(host_name, out, max_bytes, true, error);
}

bool read_file_start(const char* host_name, std::string& out, std::size_t max_bytes,
                     std::string* error) {
    return internal::read_bounded(host_name, out, max_bytes, false, error);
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
    // The content goes to a new scratch file beside the target, which then takes the target's
    // place, so a failed write leaves the old content whole. The scratch file is created under a
    // random name and only when nothing is there, so a file or a link laid in its way is never
    // written through.
    std::string part;
    std::FILE* file = internal::create_scratch(target, part);
    if (file == nullptr)
        return fail("its folder is missing or may not be written: " + error_text(errno));
    if (how.keep_mode) internal::set_mode(file, how.mode);
    if (internal::write_and_close(file, data, part, reason)) {
        if (internal::g_faults_armed && internal::take_fault(FaultKind::RENAME, target)) {
            reason = "the old file cannot be replaced: " + error_text(EBUSY);
        } else if (internal::replace_file(part, target, reason)) {
            return true;
        }
    }
    // Nothing of a failed write stays behind: the old file is as it was, the scratch file goes.
    std::remove(part.c_str());
    return fail(reason);
}

}  // namespace platform
