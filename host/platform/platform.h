// host/platform: the platform layer, the only code that touches files, folders, the dynamic
// loader and the heap's pages. It includes nothing of the project outside this folder but the
// ASCII case folding that everyone shares (host/ascii.h): the standard library and the system's.
//
// Files by concern, with a file for each system where the code differs (chosen by the build):
// files*.cpp paths and files, folders_*.cpp folders, loader_*.cpp and module_check*.cpp the
// loader and the check of a module file before it is mapped, large_pages_*.cpp the heap's large
// pages, faults.cpp and fault_stream_*.cpp the faults that tests inject (faults.h), names.cpp
// host names taken apart, internal.h what these files share.
//
// Everyone else names files as the simulator's platform does: relative to the working folder,
// with backslashes ("config\UMmutmp.cfg", "modules\UMmu.dll"). Here such a host name becomes a
// native path: backslashes become the native separator; on a case-sensitive file system each
// component that does not exist under its exact name is matched ignoring ASCII case; and a file
// named "X.dll" is module X's shared library ("X.so" on POSIX, "X.dll" on Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Each binary that needs the layer links its own copy, built with hidden symbols; what is
// declared here and in faults.h is marked visible, so that the host library exports it to the
// simulator and the tests, while a module's version script keeps its own copy to itself.
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(default)
#endif

namespace platform {

/// The native path for a host file name (see above). Components that match nothing are kept as
/// written, so a file that does not exist yet can still be created under its given name.
std::string native_path(std::string_view host_name);

// Only regular files are opened, by every operation below: a folder, a FIFO, a device or a socket
// is refused without blocking and without a byte of it read. Writing never goes through a
// symbolic link in the last component of the name; reading follows one to a regular file.

/// Opens a file by host name with a C stdio mode ("rb", "wb", "r", "a", ...); null when it
/// cannot be opened or is not a regular file (on Windows also when a component names a device:
/// "nul.scn", "CON"), with the reason in `error` when it is given ("its folder is missing: no
/// such file or directory", "it is a folder", ...). "w" truncates only a regular file. Every
/// successful open is counted (files_opened).
std::FILE* open_file(const char* host_name, const char* mode, std::string* error = nullptr);
/// True when open_file(host_name, "rb") would open the file: it is opened, counted and closed
/// again, without a stream made for it (an armed OPEN fault makes it fail as it would the open).
bool file_opens(const char* host_name);
/// Deletes a file by host name; true when it was deleted.
bool delete_file(const char* host_name);
/// True when a regular file of that host name exists.
bool file_exists(const char* host_name);
// A read that fails part way gives nothing: `out` is left as it was. On Windows a name that
// names a device ("nul.scn", "CON", "COM1.txt", in any folder) is refused.

/// Reads a whole file into `out`; false when it cannot be opened or read, or holds more than
/// `max_bytes` (refused unread when its size says so), with the reason in `error` when given.
/// Never holds more than `max_bytes` and one byte in memory.
bool read_file(const char* host_name, std::string& out, std::size_t max_bytes = SIZE_MAX,
               std::string* error = nullptr);
/// Reads the first `max_bytes` bytes of a file into `out` (all of it when it is shorter), and
/// not one byte more from the file; false as for read_file.
bool read_file_start(const char* host_name, std::string& out, std::size_t max_bytes,
                     std::string* error = nullptr);
// The content goes to a scratch file that then takes the file's place, so a write that fails (a
// full disk, a rename refused) leaves the old file whole and no scratch file behind. The scratch
// file is created new, under a random name beside the target, never through a link. A target
// that is a folder, a FIFO, a device, a socket or a symbolic link is refused with the reason, and
// so is one that may not be written (read-only): it is left as it is. A link is refused rather
// than followed or replaced, so that neither it nor the file it names changes behind the user's
// back. On Windows a device's name is refused.

/// Writes `data` as the whole content of a file (created or replaced); false on any error, with
/// the reason in `error` when it is given.
bool write_file(const char* host_name, const std::string& data, std::string* error = nullptr);

/// Names (without folder) of the regular files that match `pattern`, a host name whose last
/// component may hold "*" and "?", ignoring ASCII case ("config\UMMUIdConfig\*.cfg"), in the
/// platform's order; a missing folder gives none.
std::vector<std::string> list_files(const char* pattern);

/// What the system says of a regular file: its size in bytes and when it was last written, in
/// the system's own units (only to be compared with another stamp of the same system).
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};
/// The stamp of the regular file at a native path (a link followed); false when no regular
/// file is there. Nothing is opened.
bool file_stamp(const std::string& native_path, FileStamp& stamp);

/// Number of files opened through open_file since the process started.
long files_opened();

/// Makes a folder (given as a native path) the process's working folder; false on failure,
/// with the system's reason in `error` when it is given.
bool set_working_folder(const std::string& native_folder, std::string* error = nullptr);
/// The process's working folder as a native path.
std::string working_folder();
/// `path` made absolute against the working folder when it is relative.
std::string absolute_path(const std::string& native_path);
/// The folder that holds the running program's executable, as a native path; empty when the
/// platform cannot tell.
std::string executable_folder();

/// A module (shared library) loaded into the process.
using ModuleHandle = void*;

/// Loads a module by host name ("modules\VEK1A.dll"); null on failure, with the loader's reason
/// in `error` when it is given. A module file whose headers place bytes past its end (a copy cut
/// short) is refused before the loader maps it, which would stop the process.
ModuleHandle load_module(const char* host_name, std::string* error = nullptr);
/// Unloads a module that load_module returned.
void unload_module(ModuleHandle module);
/// A module already loaded in the process, found by its file name ("OrbiterSound.dll", ASCII
/// case ignored, any folder); null when none is loaded. Does not load anything.
ModuleHandle find_loaded_module(const char* file_name);
/// The module that holds the code or data at `address`, or null.
ModuleHandle module_of_address(const void* address);
/// An entry point of a module by name, or null.
void* resolve_symbol(ModuleHandle module, const char* name);
/// A count that changes whenever a module is mapped into or out of the process, so that a
/// caller may keep what it resolved from a loaded module while the count stays the same. 0 where
/// the platform keeps no such count: the caller must then look again every time.
std::uint64_t module_epoch();

/// The words for a system error number (errno), in lower case as they stand inside a message;
/// the same words the platform's own messages use.
std::string error_text(int code);

// Large pages keep a step that walks the records of many vessels from missing the processor's
// address cache. Making them copies the heap: about 0.1 to 0.2 s for each 100 MiB.

/// Backs the memory the heap holds now with large pages (2 MiB on x86-64 Linux), its contents
/// unchanged, and returns once they are made: the caller waits for the copy. True when some of it
/// now is; false where the system or the allocator offers none (Windows, a heap under 4 MiB,
/// another allocator, large pages turned off for the process). The span is not marked for the
/// system's own conversion, so nothing of it changes afterwards behind the caller's back.
bool back_heap_with_large_pages();
/// Marks the memory the heap holds now as wanted in large pages and returns at once: the system
/// converts it in the background as it gets round to it (on Linux, khugepaged, some seconds to
/// minutes later), and nothing of the program waits for the copy, neither now nor at exit.
/// True when the mark was taken.
bool offer_heap_for_large_pages();

}  // namespace platform

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif
