// What the platform layer's own files share; no code outside host/platform includes it.
//
// Everything here has the layer's default (hidden) visibility: each binary that links the layer
// keeps these to itself, so its counters and armed faults are its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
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

// Suffix of the scratch file that write_file fills before it takes the place of the target.
constexpr const char* PART_SUFFIX = ".vek2-part";

using ascii::equals_ignoring_case;

// A host name taken apart: whether it starts at the root, and its components without the empty
// ones and "." (".." is kept: it is a step to the parent folder).
struct HostName {
    bool absolute = false;
    std::vector<std::string> components;
};
HostName split_host_name(const std::string& host_name);

// The host name split at its last separator: the folder part (may be empty) and the last part.
std::pair<std::string, std::string> split_last(const std::string& host_name);

// `component` added to a native path, with a separator between them when one is missing.
void append_component(std::string& path, const std::string& component);

// Wildcard match of a whole name: '*' any run of characters, '?' any one; ASCII case ignored.
bool matches_pattern(const std::string& name, const std::string& pattern);

// --- Files (files.cpp and files_<system>.cpp) --------------------------------------------------

// The platform's file name for a module file: "X.dll" (any case) is "X.so" on POSIX.
std::string module_file_name(const std::string& component);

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

// Opens a native path and counts the open; an armed OPEN fault makes it fail.
std::FILE* open_native(const std::string& path, const char* mode);

// Words for an error number, in lower case as they stand inside a message.
std::string error_text(int code);

// The system's words for the calling thread's last error (Windows only).
std::string last_error_text();

// Moves the file position; false on failure. Offsets past 2 GiB work on every system.
bool seek_file(std::FILE* file, std::uint64_t offset, int whence);
// The file position, or -1 when it cannot be told.
std::int64_t file_position(std::FILE* file);

// What write_file learns of its target before it writes.
struct WriteTarget {
    bool in_place = false;   ///< a device or pipe: written in place, it cannot be replaced
    bool keep_mode = false;  ///< the scratch file takes `mode`, the replaced file's permissions
    unsigned mode = 0;
};
// Checks the target of a write (not a folder, not read-only) and may resolve it (a link to the
// file it names); false with `reason` when the write is refused.
bool prepare_write(std::string& target, WriteTarget& how, std::string& reason);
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
