// The header walk of a PE module file (Windows), for the check before the loader maps it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/platform/internal.h"

namespace platform::internal {
namespace {

std::uint32_t u16(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0] | (b[1] << 8));
}

std::uint32_t u32(const unsigned char* b) {
    return u16(b) | (u16(b + 2) << 16);
}

}  // namespace

// A PE file: the MS-DOS header points at the PE header, whose section table gives each section's
// place in the file.
bool module_extent(std::FILE* file, std::uint64_t& needed, bool& headers) {
    unsigned char dos[64];
    if (!read_at(file, 0, dos, 2) || dos[0] != 'M' || dos[1] != 'Z') return false;
    unsigned char pe[24];
    headers = read_at(file, 0, dos, sizeof dos) && read_at(file, u32(dos + 0x3C), pe, sizeof pe);
    if (!headers) return true;
    if (std::memcmp(pe, "PE\0\0", 4) != 0) return false;
    const std::uint64_t table = u32(dos + 0x3C) + 24ull + u16(pe + 20);
    const std::uint32_t sections = u16(pe + 6);
    needed = table + 40ull * sections;
    for (std::uint32_t i = 0; headers && i < sections; ++i) {
        unsigned char section[40];
        headers = read_at(file, table + 40ull * i, section, sizeof section);
        const std::uint32_t raw_size = headers ? u32(section + 16) : 0;
        if (raw_size > 0)
            needed = std::max<std::uint64_t>(needed, u32(section + 20) + std::uint64_t{raw_size});
    }
    // The symbol table of a file built with them, 18 bytes a symbol, and the string table after
    // it, which starts with its own size.
    const std::uint64_t symbols = u32(pe + 12);
    if (headers && symbols != 0) {
        const std::uint64_t strings = symbols + 18ull * u32(pe + 16);
        unsigned char length[4];
        headers = read_at(file, strings, length, sizeof length);
        if (headers)
            needed =
                std::max<std::uint64_t>(needed, strings + std::max<std::uint32_t>(u32(length), 4));
    }
    return true;
}

}  // namespace platform::internal
