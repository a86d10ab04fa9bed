// The platform layer: host file names mapped to native paths, files, folders and the loader.
//
// Two branches: Windows (the simulator's own platform, where names pass through nearly as they
// are) and POSIX (a case-sensitive file system, where each component of a host name is looked up
// ignoring ASCII case when the exact one is missing, and "X.dll" means "X.so").
#include "host/platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "host/platform/faults.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <system_error>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#endif

namespace platform {
namespace {

// Files opened since the process started. The simulator is single-threaded, so a plain counter.
long g_files_opened = 0;

#ifdef _WIN32
constexpr char SEPARATOR = '\\';
#else
constexpr char SEPARATOR = '/';
#endif

// Suffix of the scratch file that write_file fills before it takes the place of the target.
constexpr const char* PART_SUFFIX = ".vek2-part";

// --- Injected faults -------------------------------------------------------------------------

// True while a fault is armed: the one test every operation makes when none is.
bool g_faults_armed = false;
int g_faults_struck = 0;

std::vector<Fault>& armed_faults() {
    static std::vector<Fault> faults;
    return faults;
}

// Takes the armed fault of this kind that matches the native path, if there is one: it strikes
// now and is spent.
bool take_fault(FaultKind kind, const std::string& path, Fault* taken = nullptr) {
    std::vector<Fault>& faults = armed_faults();
    for (auto fault = faults.begin(); fault != faults.end(); ++fault) {
        if (fault->kind != kind) continue;
        if (!fault->name_part.empty() && path.find(fault->name_part) == std::string::npos) continue;
        if (taken != nullptr) *taken = *fault;
        faults.erase(fault);
        g_faults_armed = !faults.empty();
        ++g_faults_struck;
        return true;
    }
    return false;
}

// Words for an error number, in lower case as they stand inside a message. The common ones are
// the same on every platform (the C runtimes word them differently); others are the system's.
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
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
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

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

#ifndef _WIN32
bool equals_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}
#endif

bool is_host_separator(char c) {
    return c == '\\' || c == '/';
}

// A host name taken apart: whether it starts at the root, and its components without the empty
// ones and "." (".." is kept: it is a step to the parent folder).
struct HostName {
    bool absolute = false;
    std::vector<std::string> components;
};

HostName split_host_name(const std::string& host_name) {
    HostName split;
    split.absolute = !host_name.empty() && is_host_separator(host_name.front());
    std::string component;
    auto finish = [&] {
        if (!component.empty() && component != ".") split.components.push_back(component);
        component.clear();
    };
    for (char c : host_name) {
        if (is_host_separator(c)) {
            finish();
        } else {
            component += c;
        }
    }
    finish();
    return split;
}

// The platform's file name for a module file: "X.dll" (any case) is "X.so" on POSIX.
std::string module_file_name(const std::string& component) {
#ifdef _WIN32
    return component;
#else
    static const std::string DLL = ".dll";
    if (component.size() > DLL.size() &&
        equals_ignoring_case(component.substr(component.size() - DLL.size()), DLL)) {
        return component.substr(0, component.size() - DLL.size()) + ".so";
    }
    return component;
#endif
}

void append_component(std::string& path, const std::string& component) {
    if (!path.empty() && path.back() != SEPARATOR) path += SEPARATOR;
    path += component;
}

// Wildcard match of a whole name: '*' any run of characters, '?' any one; ASCII case ignored.
bool matches_pattern(const std::string& name, const std::string& pattern) {
    std::size_t n = 0, p = 0;
    std::size_t star = std::string::npos, star_n = 0;
    while (n < name.size()) {
        // A '*' is a wildcard first: taken as a character it matched a '*' of the name alone,
        // and "*.cfg" passed over "*x.cfg".
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_n = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(name[n]))) {
            ++n;
            ++p;
        } else if (star != std::string::npos) {
            // The last '*' takes one more character and the rest is tried again.
            p = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Opens a native path and counts the open.
std::FILE* open_native(const std::string& path, const char* mode) {
    if (g_faults_armed && take_fault(FaultKind::OPEN, path)) {
        errno = EACCES;
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file != nullptr) ++g_files_opened;
    return file;
}

// The host name split at its last separator: the folder part (may be empty) and the last part.
std::pair<std::string, std::string> split_last(const std::string& host_name) {
    const std::size_t cut = host_name.find_last_of("\\/");
    if (cut == std::string::npos) return {std::string(), host_name};
    // A name at the root ("\x") keeps its leading separator as the folder.
    std::string folder = host_name.substr(0, cut == 0 ? 1 : cut);
    return {folder, host_name.substr(cut + 1)};
}

#ifndef _WIN32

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

bool is_regular_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

#endif

#ifdef _WIN32
// The system's words for the calling thread's last error.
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
        for (char c : stem) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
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

std::string device_refusal(const std::string& component) {
    return "\"" + component + "\" is the name of a Windows device, not of a file";
}
#endif

#ifdef __GLIBC__
// A stream over an open file that delivers `left` bytes and then fails as a failing device does;
// it closes the file with itself. Made for an armed READ fault on open_file.
struct FailingReader {
    std::FILE* file;
    std::size_t left;
};

ssize_t failing_read(void* cookie, char* buffer, std::size_t size) {
    auto* reader = static_cast<FailingReader*>(cookie);
    if (reader->left == 0) {
        errno = EIO;
        return -1;
    }
    const std::size_t got = std::fread(buffer, 1, std::min(size, reader->left), reader->file);
    reader->left -= got;
    return got == 0 && std::ferror(reader->file) ? -1 : static_cast<ssize_t>(got);
}

int failing_seek(void* cookie, off64_t* offset, int whence) {
    auto* reader = static_cast<FailingReader*>(cookie);
    if (::fseeko64(reader->file, *offset, whence) != 0) return -1;
    *offset = ::ftello64(reader->file);
    return 0;
}

int failing_close(void* cookie) {
    auto* reader = static_cast<FailingReader*>(cookie);
    const int closed = std::fclose(reader->file);
    delete reader;
    return closed;
}

std::FILE* failing_reader(std::FILE* file, std::size_t at_byte, const char* mode) {
    auto* reader = new FailingReader{file, at_byte};
    const cookie_io_functions_t functions{failing_read, nullptr, failing_seek, failing_close};
    std::FILE* stream = ::fopencookie(reader, mode, functions);
    if (stream == nullptr) failing_close(reader);
    return stream;
}
#endif

// --- Module files ------------------------------------------------------------------------------

// Reads `size` bytes at `offset` of a file; false when the file does not hold them all.
bool read_at(std::FILE* file, std::uint64_t offset, void* buffer, std::size_t size) {
#ifdef _WIN32
    if (::_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) != 0) return false;
#else
    if (::fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
#endif
    return std::fread(buffer, 1, size, file) == size;
}

// True when the parts of a module file that the loader maps lie within the file. The loader maps
// them without looking, so a file cut short (a copy or a download that stopped part way) would
// stop the process when the missing bytes are touched; it is refused here with `reason`. A file
// that cannot be opened or is not of the platform's module format is left to the loader, which
// refuses it with a reason of its own.
bool module_file_whole(const std::string& path, std::string& reason) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return true;
    std::uint64_t size = 0;
#ifdef _WIN32
    if (::_fseeki64(file, 0, SEEK_END) == 0) size = static_cast<std::uint64_t>(::_ftelli64(file));
#else
    if (::fseeko(file, 0, SEEK_END) == 0) size = static_cast<std::uint64_t>(::ftello(file));
#endif
    // The furthest byte that the headers say the file holds, and whether the headers themselves
    // are there.
    std::uint64_t needed = 0;
    bool headers = true;
    bool checked = false;
#ifdef _WIN32
    // A PE file: the MS-DOS header points at the PE header, whose section table gives each
    // section's place in the file.
    unsigned char dos[64];
    if (read_at(file, 0, dos, 2) && dos[0] == 'M' && dos[1] == 'Z') {
        checked = true;
        auto u16 = [](const unsigned char* b) {
            return static_cast<std::uint32_t>(b[0] | (b[1] << 8));
        };
        auto u32 = [&](const unsigned char* b) { return u16(b) | (u16(b + 2) << 16); };
        unsigned char pe[24];
        headers =
            read_at(file, 0, dos, sizeof dos) && read_at(file, u32(dos + 0x3C), pe, sizeof pe);
        if (headers && std::memcmp(pe, "PE\0\0", 4) != 0) checked = false;
        if (headers && checked) {
            const std::uint64_t table = u32(dos + 0x3C) + 24ull + u16(pe + 20);
            const std::uint32_t sections = u16(pe + 6);
            needed = table + 40ull * sections;
            for (std::uint32_t i = 0; headers && i < sections; ++i) {
                unsigned char section[40];
                headers = read_at(file, table + 40ull * i, section, sizeof section);
                const std::uint32_t raw_size = headers ? u32(section + 16) : 0;
                if (raw_size > 0)
                    needed = std::max<std::uint64_t>(needed,
                                                     u32(section + 20) + std::uint64_t{raw_size});
            }
            // The symbol table of a file built with them, 18 bytes a symbol, and the string table
            // after it, which starts with its own size.
            const std::uint64_t symbols = u32(pe + 12);
            if (headers && symbols != 0) {
                const std::uint64_t strings = symbols + 18ull * u32(pe + 16);
                unsigned char length[4];
                headers = read_at(file, strings, length, sizeof length);
                if (headers)
                    needed = std::max<std::uint64_t>(
                        needed, strings + std::max<std::uint32_t>(u32(length), 4));
            }
        }
    }
#else
    // An ELF file of the process's own class: the program header table and every segment's bytes,
    // which the loader maps, and the section header table with every section's bytes, which it
    // does not, but whose absence shows a file that stops short all the same.
    ElfW(Ehdr) header{};
    unsigned char ident[EI_NIDENT];
    if (read_at(file, 0, ident, sizeof ident) && std::memcmp(ident, ELFMAG, SELFMAG) == 0 &&
        ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32)) {
        checked = true;
        headers = read_at(file, 0, &header, sizeof header);
        if (headers && header.e_phentsize != sizeof(ElfW(Phdr)))
            checked = false;  // the loader's to refuse
        if (headers && checked) {
            needed = header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
            for (unsigned i = 0; headers && i < header.e_phnum; ++i) {
                ElfW(Phdr) segment{};
                headers = read_at(file, header.e_phoff + std::uint64_t{i} * sizeof segment,
                                  &segment, sizeof segment);
                if (headers && segment.p_filesz > 0)
                    needed = std::max<std::uint64_t>(
                        needed, std::uint64_t{segment.p_offset} + segment.p_filesz);
            }
        }
        if (headers && checked && header.e_shoff != 0 && header.e_shentsize == sizeof(ElfW(Shdr))) {
            needed = std::max<std::uint64_t>(
                needed, header.e_shoff + std::uint64_t{header.e_shnum} * sizeof(ElfW(Shdr)));
            for (unsigned i = 0; headers && i < header.e_shnum; ++i) {
                ElfW(Shdr) section{};
                headers = read_at(file, header.e_shoff + std::uint64_t{i} * sizeof section,
                                  &section, sizeof section);
                if (headers && section.sh_type != SHT_NOBITS && section.sh_size > 0)
                    needed = std::max<std::uint64_t>(
                        needed, std::uint64_t{section.sh_offset} + section.sh_size);
            }
        }
    }
#endif
    std::fclose(file);
    if (!checked) return true;
    if (!headers) {
        reason = path + ": the module file is cut short: its headers end past its end (" +
                 std::to_string(size) + " bytes)";
        return false;
    }
    if (needed > size) {
        reason = path + ": the module file is cut short: it has " + std::to_string(size) +
                 " bytes of the " + std::to_string(needed) + " that its headers place";
        return false;
    }
    return true;
}

// False with `reason` when an armed OPEN fault strikes the module file (or, on Windows, its name
// is a device's).
bool module_openable(const std::string& path, std::string& reason) {
#ifdef _WIN32
    const std::string device = device_name_in(path);
    if (!device.empty()) {
        reason = path + ": " + device_refusal(device);
        return false;
    }
#endif
    if (g_faults_armed && take_fault(FaultKind::OPEN, path)) {
        reason = path + ": cannot open the file: " + error_text(EACCES);
        return false;
    }
    return true;
}

}  // namespace

void inject_fault(const Fault& fault) {
    armed_faults().push_back(fault);
    g_faults_armed = true;
}

void clear_faults() {
    armed_faults().clear();
    g_faults_armed = false;
    g_faults_struck = 0;
}

int faults_struck() {
    return g_faults_struck;
}

std::string native_path(const std::string& host_name) {
    HostName split = split_host_name(host_name);
    if (!split.components.empty()) {
        split.components.back() = module_file_name(split.components.back());
    }
    std::string path;
    if (split.absolute) path += SEPARATOR;
#ifdef _WIN32
    for (const std::string& component : split.components) append_component(path, component);
#else
    // Once a component matches nothing, the folders below it cannot exist either: the rest is
    // kept as written without looking.
    bool looking = true;
    for (const std::string& component : split.components) {
        const std::size_t parent_length = path.size();
        append_component(path, component);
        if (!looking || component == ".." || exists_exactly(path)) continue;
        const std::string found = find_ignoring_case(path.substr(0, parent_length), component);
        if (found.empty()) {
            looking = false;
            continue;
        }
        path.resize(parent_length);
        append_component(path, found);
    }
#endif
    // A name of only separators and "." components is the working folder.
    if (path.empty() && !host_name.empty()) return std::string(".");
    return path;
}

std::FILE* open_file(const char* host_name, const char* mode) {
    if (host_name == nullptr || mode == nullptr) return nullptr;
    const std::string path = native_path(host_name);
#ifdef _WIN32
    if (!device_name_in(path).empty()) return nullptr;
#endif
    std::FILE* file = open_native(path, mode);
#ifdef __GLIBC__
    // Only glibc makes a stream of its own functions; elsewhere a READ fault reaches read_file.
    Fault fault;
    if (file != nullptr && g_faults_armed && mode[0] == 'r' &&
        take_fault(FaultKind::READ, path, &fault))
        file = failing_reader(file, fault.at_byte, mode);
#endif
    return file;
}

bool delete_file(const char* host_name) {
    if (host_name == nullptr) return false;
    const std::string path = native_path(host_name);
#ifdef _WIN32
    return ::DeleteFileA(path.c_str()) != 0;
#else
    // unlink, not remove: remove would delete an empty folder of that name as well.
    return ::unlink(path.c_str()) == 0;
#endif
}

bool file_exists(const char* host_name) {
    if (host_name == nullptr) return false;
    const std::string path = native_path(host_name);
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
#else
    return is_regular_file(path);
#endif
}

bool read_file(const char* host_name, std::string& out, std::size_t max_bytes, std::string* error) {
    auto fail = [error](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (host_name == nullptr) return fail("no file name");
    const std::string path = native_path(host_name);
#ifdef _WIN32
    const std::string device = device_name_in(path);
    if (!device.empty()) return fail(device_refusal(device));
#endif
    std::FILE* file = open_native(path, "rb");
    if (file == nullptr) return fail("it cannot be opened: " + error_text(errno));
    // An armed READ fault lets its bytes through and then fails as a failing device does.
    Fault fault;
    const bool faulty = g_faults_armed && take_fault(FaultKind::READ, path, &fault);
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
        return fail(failure != 0 ? "reading it failed: " + error_text(failure)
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
#ifdef _WIN32
    const std::string device = device_name_in(target);
    if (!device.empty()) return fail(device_refusal(device));
    // Replacing by a rename would pass over the target's read-only mark; the mark is honoured.
    const DWORD attributes = ::GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail("it is a folder");
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return fail("the file is read-only");
    }
#else
    // The content goes to a scratch file beside the target, which then takes the target's place,
    // so a failed write leaves the old content whole. A link is followed to the file it names; a
    // device or pipe cannot be replaced and is written in place.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return fail("it is a folder");
    // A rename needs only the folder's permission, so the target's own is checked first: a file
    // that no one may write (which even the superuser's access() would pass) or that this user
    // may not write is left alone.
    if (exists && ((existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
        return fail("the file is read-only");
    if (exists && !S_ISREG(existing.st_mode)) {
        std::FILE* file = open_native(target, "wb");
        if (file == nullptr) return fail("it cannot be opened for writing: " + error_text(errno));
        bool written = write_all(file, data, target);
        int failure = errno;
        if (std::fclose(file) != 0 && written) {
            written = false;
            failure = errno;
        }
        return written || fail("writing it failed: " + error_text(failure));
    }
    if (exists) {
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved) != nullptr) target = resolved;
    }
#endif
    const std::string part = target + PART_SUFFIX;
    std::FILE* file = open_native(part, "wb");
    if (file == nullptr)
        return fail("its folder is missing or may not be written: " + error_text(errno));
#ifndef _WIN32
    if (exists) (void)::fchmod(::fileno(file), existing.st_mode & 07777);
#endif
    // A full disk shows in the write or, for what the buffer still held, in the close.
    bool written = write_all(file, data, part);
    int failure = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        failure = errno;
    }
    std::string reason;
    if (!written) {
        reason = "writing it failed: " + error_text(failure);
    } else if (g_faults_armed && take_fault(FaultKind::RENAME, target)) {
        reason = "the old file cannot be replaced: " + error_text(EBUSY);
    } else {
#ifdef _WIN32
        if (::MoveFileExA(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) == 0)
            reason = "the old file cannot be replaced: " + last_error_text();
#else
        if (std::rename(part.c_str(), target.c_str()) != 0)
            reason = "the old file cannot be replaced: " + error_text(errno);
#endif
    }
    if (reason.empty()) return true;
    // Nothing of a failed write stays behind: the old file is as it was, the scratch file goes.
    std::remove(part.c_str());
    return fail(reason);
}

std::vector<std::string> list_files(const char* pattern) {
    std::vector<std::string> names;
    if (pattern == nullptr) return names;
    const auto [host_folder, name_pattern] = split_last(pattern);
    const std::string folder = host_folder.empty() ? std::string() : native_path(host_folder);
#ifdef _WIN32
    // Every entry is listed and matched here, so that the wildcards mean the same as on POSIX
    // (Windows' own matching also matches the short 8.3 names).
    const std::string search = folder.empty() ? std::string("*") : folder + "\\*";
    WIN32_FIND_DATAA entry;
    HANDLE find = ::FindFirstFileA(search.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            matches_pattern(entry.cFileName, name_pattern)) {
            names.emplace_back(entry.cFileName);
        }
    } while (::FindNextFileA(find, &entry) != 0);
    ::FindClose(find);
#else
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!matches_pattern(name, name_pattern)) continue;
        std::string path = folder;
        append_component(path, name);
        if (is_regular_file(path)) names.push_back(name);
    }
    ::closedir(dir);
#endif
    return names;
}

long files_opened() {
    return g_files_opened;
}

bool set_working_folder(const std::string& native_folder) {
#ifdef _WIN32
    return ::SetCurrentDirectoryA(native_folder.c_str()) != 0;
#else
    return ::chdir(native_folder.c_str()) == 0;
#endif
}

std::string working_folder() {
#ifdef _WIN32
    const DWORD size = ::GetCurrentDirectoryA(0, nullptr);
    if (size == 0) return std::string();
    std::string folder(size, '\0');
    const DWORD length = ::GetCurrentDirectoryA(size, folder.data());
    folder.resize(length < size ? length : 0);
    return folder;
#else
    std::string folder(256, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return std::string();
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder;
#endif
}

std::string absolute_path(const std::string& native_path) {
#ifdef _WIN32
    const DWORD size = ::GetFullPathNameA(native_path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return native_path;
    std::string path(size, '\0');
    const DWORD length = ::GetFullPathNameA(native_path.c_str(), size, path.data(), nullptr);
    if (length == 0 || length >= size) return native_path;
    path.resize(length);
    return path;
#else
    if (!native_path.empty() && native_path.front() == '/') return native_path;
    std::string path = working_folder();
    if (native_path.empty() || native_path == ".") return path;
    append_component(path, native_path);
    return path;
#endif
}

std::string executable_folder() {
    std::string path(512, '\0');
    for (;;) {
#ifdef _WIN32
        const DWORD length =
            ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::string();
        const bool whole = length < path.size();
#else
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length <= 0) return std::string();
        const bool whole = static_cast<std::size_t>(length) < path.size();
#endif
        if (whole) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        if (path.size() >= 65536) return std::string();  // no real path is that long
        path.resize(path.size() * 2);
    }
    const std::size_t cut = path.find_last_of(SEPARATOR == '/' ? "/" : "\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut == 0 ? 1 : cut);
}

#ifdef _WIN32

ModuleHandle load_module(const char* host_name, std::string* error) {
    if (host_name == nullptr) {
        if (error != nullptr) *error = "no module name given";
        return nullptr;
    }
    // The full path, so that a name relative to the working folder is not looked for along the
    // loader's search path instead.
    const std::string path = absolute_path(native_path(host_name));
    std::string reason;
    if (!module_openable(path, reason) || !module_file_whole(path, reason)) {
        if (error != nullptr) *error = reason;
        return nullptr;
    }
    HMODULE module = ::LoadLibraryA(path.c_str());
    if (module == nullptr && error != nullptr) *error = path + ": " + last_error_text();
    return reinterpret_cast<ModuleHandle>(module);
}

void unload_module(ModuleHandle module) {
    if (module != nullptr) ::FreeLibrary(reinterpret_cast<HMODULE>(module));
}

ModuleHandle find_loaded_module(const char* file_name) {
    if (file_name == nullptr) return nullptr;
    const HostName split = split_host_name(file_name);
    if (split.components.empty()) return nullptr;
    // A bare file name is matched against the loaded modules' names, ignoring case.
    return reinterpret_cast<ModuleHandle>(
        ::GetModuleHandleA(module_file_name(split.components.back()).c_str()));
}

ModuleHandle module_of_address(const void* address) {
    // GetModuleHandleExA takes a null address for the program itself.
    if (address == nullptr) return nullptr;
    HMODULE module = nullptr;
    if (!::GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCSTR>(address), &module)) {
        return nullptr;
    }
    return reinterpret_cast<ModuleHandle>(module);
}

void* resolve_symbol(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(module), name));
}

#else

namespace {

// A handle for a module that is already loaded, without keeping it loaded: the reference that
// dlopen adds is given back at once, and the handle stays valid while the module's own owner
// keeps it loaded.
ModuleHandle handle_of_loaded(const char* path) {
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) ::dlclose(handle);
    return handle;
}

struct LoadedSearch {
    std::string file_name;
    std::vector<std::string> paths;
};

int collect_by_file_name(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<LoadedSearch*>(data);
    const char* path = info->dlpi_name;
    if (path == nullptr || path[0] == '\0') return 0;
    const char* slash = std::strrchr(path, '/');
    if (equals_ignoring_case(slash != nullptr ? slash + 1 : path, search->file_name)) {
        search->paths.emplace_back(path);
    }
    return 0;
}

struct ProgramSearch {
    std::uintptr_t address = 0;
    bool in_program = false;
};

// The program itself comes first in the list of loaded objects.
int check_program(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<ProgramSearch*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (search->address >= start && search->address - start < segment.p_memsz) {
            search->in_program = true;
        }
    }
    return 1;
}

}  // namespace

ModuleHandle load_module(const char* host_name, std::string* error) {
    if (host_name == nullptr) {
        if (error != nullptr) *error = "no module name given";
        return nullptr;
    }
    // The full path: dlopen looks for a name without a slash along the library search path, not
    // in the working folder where the host name means it.
    const std::string path = absolute_path(native_path(host_name));
    std::string reason;
    if (!module_openable(path, reason) || !module_file_whole(path, reason)) {
        if (error != nullptr) *error = reason;
        return nullptr;
    }
    ::dlerror();
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr && error != nullptr) {
        const char* reason = ::dlerror();
        *error = reason != nullptr ? reason : path + ": cannot be loaded";
    }
    return module;
}

void unload_module(ModuleHandle module) {
    if (module != nullptr) ::dlclose(module);
}

ModuleHandle find_loaded_module(const char* file_name) {
    if (file_name == nullptr) return nullptr;
    const HostName split = split_host_name(file_name);
    if (split.components.empty()) return nullptr;
    LoadedSearch search;
    search.file_name = module_file_name(split.components.back());
    ::dl_iterate_phdr(collect_by_file_name, &search);
    for (const std::string& path : search.paths) {
        if (ModuleHandle handle = handle_of_loaded(path.c_str())) return handle;
    }
    return nullptr;
}

ModuleHandle module_of_address(const void* address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0) return nullptr;
    if (info.dli_fname != nullptr && info.dli_fname[0] != '\0') {
        if (ModuleHandle handle = handle_of_loaded(info.dli_fname)) return handle;
    }
    // The program is named by the path it was started with, which dlopen does not know it by; its
    // handle is the one dlopen gives for no name.
    ProgramSearch search;
    search.address = reinterpret_cast<std::uintptr_t>(address);
    ::dl_iterate_phdr(check_program, &search);
    if (!search.in_program) return nullptr;
    void* program = ::dlopen(nullptr, RTLD_NOW);
    if (program != nullptr) ::dlclose(program);
    return program;
}

void* resolve_symbol(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return ::dlsym(module, name);
}

#endif

// --- Large pages -------------------------------------------------------------------------------

#if defined(__linux__) && defined(__GLIBC__)
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25  // Linux 6.1 and later: make large pages of what is there, at once
#endif

namespace {

// The part of the main heap that large pages can back: its whole 2 MiB spans. The allocator grows
// the heap upwards from its start; it ends where the program break is and holds `arena` bytes.
// An allocator that is not glibc's (a sanitizer's, valgrind's) reports no arena, and its memory
// is left alone. False when there are not two such spans.
bool large_page_span(void*& at, std::size_t& length) {
    const struct mallinfo2 info = ::mallinfo2();
    if (info.arena == 0) return false;
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (end == static_cast<std::uintptr_t>(-1) || end < info.arena) return false;
    constexpr std::uintptr_t LARGE = std::uintptr_t{2} << 20;
    const std::uintptr_t first = (end - info.arena + LARGE - 1) & ~(LARGE - 1);
    const std::uintptr_t last = end & ~(LARGE - 1);
    if (last <= first || last - first < 2 * LARGE) return false;
    at = reinterpret_cast<void*>(first);
    length = last - first;
    return true;
}

// Marked first, so that the system keeps the span in large pages; then made into them now.
bool make_large_pages(void* at, std::size_t length) {
    if (::madvise(at, length, MADV_HUGEPAGE) != 0) return false;
    return ::madvise(at, length, MADV_COLLAPSE) == 0;
}

}  // namespace

bool back_heap_with_large_pages() {
    void* at = nullptr;
    std::size_t length = 0;
    return large_page_span(at, length) && make_large_pages(at, length);
}

void start_backing_heap_with_large_pages() {
    // Only a heap with large pages to make gets a thread. The thread asks the system and touches
    // no object of the program, so it may still be at work when the program ends.
    void* at = nullptr;
    std::size_t length = 0;
    if (!large_page_span(at, length)) return;
    try {
        std::thread([at, length] { make_large_pages(at, length); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the heap stays in small pages.
    }
}
#else
bool back_heap_with_large_pages() { return false; }
void start_backing_heap_with_large_pages() {}
#endif

}  // namespace platform
