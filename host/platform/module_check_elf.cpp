// The header walk of an ELF module file (POSIX), for the check before the loader maps it.
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/platform/internal.h"

namespace platform::internal {

// An ELF file of the process's own class: the program header table and every segment's bytes,
// which the loader maps, and the section header table with every section's bytes, which it does
// not, but whose absence shows a file that stops short all the same.
bool module_extent(std::FILE* file, std::uint64_t& needed, bool& headers) {
    ElfW(Ehdr) header{};
    unsigned char ident[EI_NIDENT];
    if (!read_at(file, 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32))
        return false;
    headers = read_at(file, 0, &header, sizeof header);
    if (!headers) return true;
    if (header.e_phentsize != sizeof(ElfW(Phdr))) return false;  // the loader's to refuse
    needed = header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
    for (unsigned i = 0; headers && i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        headers = read_at(file, header.e_phoff + std::uint64_t{i} * sizeof segment, &segment,
                          sizeof segment);
        if (headers && segment.p_filesz > 0)
            needed =
                std::max<std::uint64_t>(needed, std::uint64_t{segment.p_offset} + segment.p_filesz);
    }
    if (headers && header.e_shoff != 0 && header.e_shentsize == sizeof(ElfW(Shdr))) {
        needed = std::max<std::uint64_t>(
            needed, header.e_shoff + std::uint64_t{header.e_shnum} * sizeof(ElfW(Shdr)));
        for (unsigned i = 0; headers && i < header.e_shnum; ++i) {
            ElfW(Shdr) section{};
            headers = read_at(file, header.e_shoff + std::uint64_t{i} * sizeof section, &section,
                              sizeof section);
            if (headers && section.sh_type != SHT_NOBITS && section.sh_size > 0)
                needed = std::max<std::uint64_t>(
                    needed, std::uint64_t{section.sh_offset} + section.sh_size);
        }
    }
    return true;
}

}  // namespace platform::internal
