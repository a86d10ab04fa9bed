// A READ fault on a stream that open_file opens: glibc makes a stream of its own functions, so
// the stream can fail part way as a failing device's does.
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>

#include "host/platform/faults.h"
#include "host/platform/internal.h"

namespace platform::internal {
namespace {

// A stream over an open file that delivers `left` bytes and then fails as a failing device does;
// it closes the file with itself.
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

}  // namespace

std::FILE* with_read_fault(std::FILE* file, const std::string& path, const char* mode) {
    Fault fault;
    if (file == nullptr || !g_faults_armed || mode[0] != 'r' ||
        !take_fault(FaultKind::READ, path, &fault))
        return file;
    auto* reader = new FailingReader{file, fault.at_byte};
    const cookie_io_functions_t functions{failing_read, nullptr, failing_seek, failing_close};
    std::FILE* stream = ::fopencookie(reader, mode, functions);
    if (stream == nullptr) failing_close(reader);
    return stream;
}

}  // namespace platform::internal
