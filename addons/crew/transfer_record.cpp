#include "addons/crew/transfer_record.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/ascii.h"
#include "host/platform/platform.h"

namespace ummu {
namespace {

// The record's fields, byte offsets.
constexpr std::size_t NAME_OFFSET = 0;
constexpr std::size_t SENDER_OFFSET = 40;
constexpr std::size_t FIELD_SIZE = 40;
constexpr std::size_t NAME_CHARS = 38;  // what a ship writes of the name field at most
constexpr std::size_t AGE_OFFSET = 80, PULSE_OFFSET = 84, VALUE_OFFSET = 88, WEIGHT_OFFSET = 92;
constexpr std::size_t UNUSED_OFFSET = 96, EJECT_OFFSET = 100;
constexpr const char* NAME_PREFIX = "UMmu_";

// The ranges that a ship writes the numbers in, and what it writes outside them.
struct Limit {
    int lo, hi, fallback;
    int apply(int v) const { return v >= lo && v <= hi ? v : fallback; }
    bool holds(int v) const { return v >= lo && v <= hi; }
};
constexpr Limit AGE = {0, 120, 41};
constexpr Limit PULSE = {0, 140, 60};
constexpr Limit VALUE = {0, 4000, 100};

constexpr const char* RECORD_KEY = "UMMUTRANSFER";
constexpr const char* SENDER_KEY = "UMMUTRANSFERFROM";
constexpr char ESCAPE = '%';

std::int32_t get_int32(const unsigned char* b) {
    const std::uint32_t u =
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return static_cast<std::int32_t>(u);
}

void put_int32(unsigned char* b, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
}

// The text of a field up to its terminator; empty when the field holds none.
std::string field_text(const unsigned char* field) {
    const void* end = std::memchr(field, 0, FIELD_SIZE);
    if (end == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(field),
                       static_cast<const unsigned char*>(end) - field);
}

void put_field(unsigned char* field, const std::string& text) {
    std::memset(field, 0, FIELD_SIZE);
    std::memcpy(field, text.data(), text.size() < FIELD_SIZE ? text.size() : FIELD_SIZE - 1);
}

bool is_name_field(const std::string& name) {
    return name.size() > std::strlen(NAME_PREFIX) && name.size() <= NAME_CHARS &&
           name.compare(0, std::strlen(NAME_PREFIX), NAME_PREFIX) == 0;
}

// A record that a sending ship writes: its name field and the numbers in their ranges.
bool is_transfer_record(const unsigned char* r) {
    return std::memchr(r + NAME_OFFSET, 0, NAME_CHARS + 1) != nullptr &&
           is_name_field(field_text(r + NAME_OFFSET)) && AGE.holds(get_int32(r + AGE_OFFSET)) &&
           PULSE.holds(get_int32(r + PULSE_OFFSET)) && VALUE.holds(get_int32(r + VALUE_OFFSET)) &&
           get_int32(r + UNUSED_OFFSET) == 0 && get_int32(r + EJECT_OFFSET) == 0;
}

// The same record with nothing after the texts' terminators: the bytes that the vessel keeps and
// writes, whatever the sender left there.
void tidy(unsigned char* r) {
    const std::string name = field_text(r + NAME_OFFSET);
    const std::string sender = field_text(r + SENDER_OFFSET);
    put_field(r + NAME_OFFSET, name);
    put_field(r + SENDER_OFFSET, sender);
}

// A number of "U-Mm" as a ship reads it, cut toward zero; false when it is no whole int.
bool whole_int(double x, int& out) {
    const double t = std::trunc(x);
    if (!(t >= INT_MIN && t <= INT_MAX)) return false;
    out = static_cast<int>(t);
    return true;
}

std::string escaped(const std::string& text) {
    constexpr const char* HEX = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const unsigned char u = static_cast<unsigned char>(c);
        const bool edge_blank = c == ' ' && (i == 0 || i + 1 == text.size());
        if (c == ESCAPE || u < 0x20 || u > 0x7E || edge_blank) {
            out += ESCAPE;
            out += HEX[u >> 4];
            out += HEX[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The text that escaped() wrote; false for a broken escape or one that gives a zero byte.
bool unescaped(const char* s, std::string& out) {
    out.clear();
    for (; *s != '\0'; ++s) {
        if (*s != ESCAPE) {
            out += *s;
            continue;
        }
        const int hi = s[1] != '\0' ? hex_value(s[1]) : -1;
        const int lo = hi >= 0 && s[2] != '\0' ? hex_value(s[2]) : -1;
        if (lo < 0 || (hi == 0 && lo == 0)) return false;
        out += static_cast<char>(hi * 16 + lo);
        s += 2;
    }
    return true;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The value of a line whose first word is `key` (letter case ignored), blanks around it cut
// off; null for another key.
const char* value_of(const char* line, const char* key, std::string& value) {
    while (is_blank(*line)) ++line;
    const char* end = line;
    while (*end != '\0' && !is_blank(*end)) ++end;
    if (!ascii::equals_ignoring_case(std::string(line, end), key)) return nullptr;
    while (is_blank(*end)) ++end;
    value = end;
    while (!value.empty() && is_blank(value.back())) value.pop_back();
    return value.c_str();
}

// Reads a whole decimal number from `s` and the blanks after it; false for none or one out of
// the range of int.
bool read_int(const char*& s, int& out) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(s, &end, 10);
    if (end == s || errno == ERANGE || n < INT_MIN || n > INT_MAX || !is_blank(*end)) return false;
    out = static_cast<int>(n);
    s = end;
    while (is_blank(*s)) ++s;
    return true;
}

}  // namespace

void CarriedTransfer::take_file() {
    std::string bytes;
    state_ = State::NONE;
    if (!platform::read_file_start(TRANSFER_FILE, bytes, TRANSFER_RECORD_SIZE) ||
        bytes.size() != TRANSFER_RECORD_SIZE)
        return;
    std::memcpy(record_, bytes.data(), TRANSFER_RECORD_SIZE);
    if (!is_transfer_record(record_)) return;
    tidy(record_);
    state_ = State::TAKEN;
}

bool CarriedTransfer::carried() const {
    return state_ == State::CONFIRMED || state_ == State::LOADED;
}

void CarriedTransfer::confirm(const VECTOR3& carried) {
    if (state_ != State::TAKEN) return;
    int age = 0, pulse = 0, weight = 0;
    const bool same = whole_int(carried.x, age) && whole_int(carried.y, pulse) &&
                      whole_int(carried.z, weight) &&
                      AGE.apply(age) == get_int32(record_ + AGE_OFFSET) &&
                      PULSE.apply(pulse) == get_int32(record_ + PULSE_OFFSET) &&
                      weight == get_int32(record_ + WEIGHT_OFFSET);
    state_ = same ? State::CONFIRMED : State::NONE;
}

void CarriedTransfer::save(FILEHANDLE scn) const {
    if (!carried()) return;
    const std::string line = std::to_string(get_int32(record_ + AGE_OFFSET)) + " " +
                             std::to_string(get_int32(record_ + PULSE_OFFSET)) + " " +
                             std::to_string(get_int32(record_ + VALUE_OFFSET)) + " " +
                             std::to_string(get_int32(record_ + WEIGHT_OFFSET)) + " " +
                             escaped(field_text(record_ + NAME_OFFSET));
    oapiWriteScenario_string(scn, RECORD_KEY, line.c_str());
    const std::string sender = field_text(record_ + SENDER_OFFSET);
    if (!sender.empty()) oapiWriteScenario_string(scn, SENDER_KEY, escaped(sender).c_str());
}

bool CarriedTransfer::read_line(const char* line) {
    std::string value, text;
    if (value_of(line, SENDER_KEY, value) != nullptr) {
        if (unescaped(value.c_str(), text) && text.size() < FIELD_SIZE) {
            put_field(loaded_ + SENDER_OFFSET, text);
            if (state_ == State::LOADED) std::memcpy(record_, loaded_, TRANSFER_RECORD_SIZE);
        }
        return true;
    }
    const char* s = value_of(line, RECORD_KEY, value);
    if (s == nullptr) return false;
    int age = 0, pulse = 0, record_value = 0, weight = 0;
    if (!read_int(s, age) || !read_int(s, pulse) || !read_int(s, record_value) ||
        !read_int(s, weight) || !unescaped(s, text) || !is_name_field(text) || !AGE.holds(age) ||
        !PULSE.holds(pulse) || !VALUE.holds(record_value))
        return true;
    put_field(loaded_ + NAME_OFFSET, text);
    put_int32(loaded_ + AGE_OFFSET, age);
    put_int32(loaded_ + PULSE_OFFSET, pulse);
    put_int32(loaded_ + VALUE_OFFSET, record_value);
    put_int32(loaded_ + WEIGHT_OFFSET, weight);
    put_int32(loaded_ + UNUSED_OFFSET, 0);
    put_int32(loaded_ + EJECT_OFFSET, 0);
    // The vessel's own lines win over whatever the file held when it was made.
    std::memcpy(record_, loaded_, TRANSFER_RECORD_SIZE);
    state_ = State::LOADED;
    return true;
}

void CarriedTransfer::keep_file() const {
    if (!carried()) return;
    std::string bytes;
    if (platform::read_file_start(TRANSFER_FILE, bytes, TRANSFER_RECORD_SIZE) &&
        bytes.size() == TRANSFER_RECORD_SIZE &&
        std::memcmp(bytes.data(), record_, bytes.size()) == 0)
        return;
    platform::write_file(TRANSFER_FILE,
                         std::string(reinterpret_cast<const char*>(record_), TRANSFER_RECORD_SIZE));
}

}  // namespace ummu
