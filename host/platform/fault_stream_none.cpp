// A READ fault on a stream that open_file opens, where the C library makes no stream of a
// program's own functions (Windows): the stream reads as it is, and a READ fault reaches
// read_file alone.
#include <cstdio>
#include <string>

#include "host/platform/internal.h"

namespace platform::internal {

std::FILE* with_read_fault(std::FILE* file, const std::string&, const char*) {
    return file;
}

}  // namespace platform::internal
