#include "addons/crew/crew_record.h"

#include <cstdint>
#include <cstring>

namespace ummu {

namespace {

constexpr std::size_t NAME_OFFSET = 0;
constexpr std::size_t NAME_SIZE = 40;
// Characters of its name that a ship writes at most; a longer name is cut there.
constexpr std::size_t NAME_CHARS = 38;
constexpr std::size_t MESH_OFFSET = 40;

std::int32_t little_endian_32(const unsigned char* b) {
    const std::uint32_t u =
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return static_cast<std::int32_t>(u);
}

// The text of a field: up to its terminator; empty when the field holds none, so that a field
// filled to its end is not read past.
std::string field_text(const unsigned char* field, std::size_t size) {
    const void* end = std::memchr(field, 0, size);
    if (!end) return {};
    return std::string(reinterpret_cast<const char*>(field),
                       static_cast<const unsigned char*>(end) - field);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// True when the record's name (blanks written as "_") is the vessel's name, or its start
// followed by nothing but digits; or, when the name fills the whole field, the vessel's name
// starts with it (a longer name is cut to the field).
bool written_for(const std::string& record_name, const char* vessel_name) {
    if (record_name.empty() || !vessel_name) return false;
    const std::size_t n = record_name.size();
    if (std::strlen(vessel_name) < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = record_name[i] == ' ' ? '_' : record_name[i];
        if (vessel_name[i] != c) return false;
    }
    if (n >= NAME_CHARS) return true;
    for (const char* rest = vessel_name + n; *rest; ++rest)
        if (!is_digit(*rest)) return false;
    return true;
}

}  // namespace

Member default_member() {
    Member m{};
    for (const NumberField& f : NUMBER_FIELDS) m.*f.field = f.fallback;
    std::strcpy(m.mesh, DEFAULT_MESH);
    return m;
}

bool valid_mesh(const char* text) {
    if (!text) return false;
    const std::size_t n = std::strlen(text);
    if (n == 0 || n >= MESH_SIZE || text[0] == ' ' || text[n - 1] == ' ') return false;
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] < ' ' || text[i] > '~') return false;
    return true;
}

bool read_record(const std::string& bytes, const char* vessel_name, Member& out) {
    out = default_member();
    if (bytes.size() < RECORD_SIZE) return false;
    const auto* record = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!written_for(field_text(record + NAME_OFFSET, NAME_SIZE), vessel_name)) return false;

    for (const NumberField& f : NUMBER_FIELDS) {
        const std::int32_t n = little_endian_32(record + f.offset);
        if (n >= f.min && n <= f.max) out.*f.field = n;
    }
    const std::string mesh = field_text(record + MESH_OFFSET, MESH_SIZE);
    if (valid_mesh(mesh.c_str())) std::strcpy(out.mesh, mesh.c_str());
    return true;
}

}  // namespace ummu
