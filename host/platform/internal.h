// What the platform layer's own files share; no code outside host/platform includes it.
//
// Everything here has the layer's default (hidden) visibility: each binary that links the layer
// keeps these to itself, so its counters and armed faults are its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/ascii.h"
#include "host/platform/faults.h"

namespace platform::internal {

// --- Host names (names.cpp) --------------------------------------------------------------------

#ifdef _WIN32
constexpr char SEPARATOR = '\\';
#else
constexpr char SEPARATOR = '/';
#endif

// What write_file adds to the target's name for its scratch file, before random letters that
// make the name one that nobody can lay a file or a link under in advance.
constexpr const char* PART_SUFFIX = ".vek2-part-";

using ascii::equals_ignoring_case;

// A host name taken apart: whether it starts at the root, and its components without the empty
// ones and "." (".." is kept: it is a step to the parent folder).
struct HostName {
    bool absolute = false;
    std::vector<std::string> components;
};
HostName split_host_name(std::string_view host_name);

// The host name split at its last separator: the folder part (may be empty) and the last part.
std::pair<std::string, std::string> split_last(const std::string& host_name);

// `component` added to a native path, with a separator between them when one is missing.
void append_component(std::string& path, const std::string& component);

// Wildcard match of a whole name: '*' any run of characters, '?' any one; ASCII case ignored.
bool matches_pattern(const std::string& name, const std::string& pattern);

// --- Files (files.cpp and files_<system>.cpp) --------------------------------------------------

// The platform's file name for a module file: "X.dll" (any case) is "X.so" on POSIX.
std::string module_file_name(const std::string& component);

// True when `path` (a native path) names something under exactly that spelling, a link
// included; always on Windows, whose file systems match any case themselves. A path that does
// has every folder on its way under the names written.
bool exists_as_written(const std::string& path);

// The name under which `component` is found in `folder` ("" is the working folder): the name as
// written when it exists so or the file system ignores case itself, else the first entry in
// listing order that equals it ignoring ASCII case; empty when there is none.
std::string existing_name(const std::string& folder, const std::string& component);

// Why a native path is refused as the name of a Windows device ("nul.scn", "CON", "COM1.txt",
// in any folder); empty when it names none, and always on POSIX.
std::string device_refusal(const std::string& path);

// True when a regular file (or a link to one) has that native path.
bool is_regular_file(const std::string& path);
// Deletes a file (never a folder) by native path; true when it was deleted.
bool delete_native(const std::string& path);

// Opens a native path with a C stdio mode, only when it is a regular file: a folder, a FIFO, a
// device or a socket is refused without blocking and without being read, and a mode that writes
// ("w", "a", "+") never follows a link in the last component and truncates only a regular file.
// Null on failure: `refusal` says why when the file is not one to open, else errno is set.
std::FILE* open_regular(const std::string& path, const char* mode, std::string& refusal);
// True when open_regular(path, "rb", ...) would open it: the file is opened and closed again.
bool opens_for_reading(const std::string& path);
// Creates `path` as a new, empty regular file for writing ("wb"), never through a link and never
// opening anything that is there already; null with `taken` true when the name is taken.
std::FILE* create_new(const std::string& path, bool& taken);
// The size that an open file says it has, in bytes; -1 when it cannot tell.
std::int64_t stream_size(std::FILE* file);

// Opens a native path as open_regular does and counts the open; an armed OPEN fault makes it
// fail (errno EACCES).
std::FILE* open_native(const std::string& path, const char* mode, std::string* refusal = nullptr);

// The system's words for the calling thread's last error (Windows only).
std::string last_error_text();
// The error number for the calling thread's last system error, for the messages that the POSIX
// branch words from errno (Windows only).
int last_error_number();

// Moves the file position; false on failure. Offsets past 2 GiB work on every system.
bool seek_file(std::FILE* file, std::uint64_t offset, int whence);
// The file position, or -1 when it cannot be told.
std::int64_t file_position(std::FILE* file);

// What write_file learns of its target before it writes.
struct WriteTarget {
    bool keep_mode = false;  ///< the scratch file takes `mode`, the replaced file's permissions
    unsigned mode = 0;
};
// Checks the target of a write: missing, or a regular file that may be written. A folder, a
// FIFO, a device, a socket, a symbolic link or a read-only file is refused with `reason`.
bool prepare_write(const std::string& target, WriteTarget& how, std::string& reason);
// Gives an open scratch file the permissions `mode` (POSIX; nothing on Windows).
void set_mode(std::FILE* file, unsigned mode);
// The scratch file `part` takes the place of `target`; false with `reason` when it cannot.
bool replace_file(const std::string& part, const std::string& target, std::string& reason);

// --- Module files (module_check.cpp, module_check_<format>.cpp) --------------------------------

// Reads `size` bytes at `offset` of a file; false when the file does not hold them all.
bool read_at(std::FILE* file, std::uint64_t offset, void* buffer, std::size_t size);

// The extent that the headers of a module file of the platform's format (ELF on POSIX, PE on
// Windows) give: `needed` the furthest byte they place, `headers` false when the headers
// themselves stop short. False when the file is not of that format: the loader's to refuse.
bool module_extent(std::FILE* file, std::uint64_t& needed, bool& headers);

// The native absolute path of a module to load by host name, after the checks that come before
// the loader (a fault, a device's name, a file cut short); false with the reason in `error`.
bool module_to_load(const char* host_name, std::string& path, std::string* error);

// --- Faults (faults.cpp) ----------------------------------------------------------------------

// True while a fault is armed: the one test every operation makes when none is.
extern bool g_faults_armed;

// Takes the armed fault of this kind that matches the native path, if there is one: it strikes
// now and is spent.
bool take_fault(FaultKind kind, const std::string& path, Fault* taken = nullptr);

// `file`, just opened by open_file with `mode` (fault_stream_<library>.cpp), as a stream that fails
// as an armed READ fault says, when one matches `path`; else `file` itself. Only glibc makes a
// stream of its own functions; elsewhere a READ fault reaches read_file alone.
std::FILE* with_read_fault(std::FILE* file, const std::string& path, const char* mode);

}  // namespace platform::internal
