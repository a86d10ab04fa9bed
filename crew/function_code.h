// Function codes in texts that separate their fields with "-": a crew line's value
// (CODE-NAME-AGE-PULSE-WEIGHT) and a member's label in a crew vessel's name (CODE-NAME). A code
// is written as it is unless it holds a byte that such a text cannot carry: a "-" (it would be
// taken for the separator), a byte outside printable ASCII (a control byte splits the line, and
// a vessel name holds none) and, in a crew vessel's name only, an "_" (that name writes every
// blank as "_", so an "_" would come back as a blank). Such a code is written escaped: each of
// those bytes, and "%" itself, as "%" and two upper-case hex digits, and the escaped code is
// followed by two separators in place of one. A reader of the plain form takes that for an empty
// name (a crew line with one is refused); so every text of the plain form, "%" and "_" in a code
// included, reads as it always did, and only a code with an escape ahead of "--" is decoded.
#pragma once

#include <cstddef>

#include "crew/crew_manager.h"

namespace crew::function_code {

constexpr char ESCAPE = '%';
constexpr char SEPARATOR = '-';

/// Where a code is written: a crew line's value, or the label in a crew vessel's name.
enum class Form { LINE, VESSEL_NAME };

/// True for a byte that makes a code need the escaped form in `form`.
inline bool needs_escape(char c, Form form) {
    const unsigned char u = static_cast<unsigned char>(c);
    return c == SEPARATOR || u < 0x20 || u >= 0x7F || (form == Form::VESSEL_NAME && c == '_');
}

/// True when the code (up to its terminator or FUNCTION_SIZE - 1 characters) must be escaped.
inline bool needs_escaping(const char* code, Form form) {
    for (std::size_t i = 0; i < FUNCTION_SIZE - 1 && code[i] != '\0'; ++i)
        if (needs_escape(code[i], form)) return true;
    return false;
}

/// Calls put(c) for each character of the code as written in `form`, escaped when it needs it,
/// with every blank handed to `blank` (what a blank becomes in that text); true when it was
/// written escaped, so that the caller writes the second separator.
template <typename Put>
bool write(const char* code, Form form, char blank, Put put) {
    constexpr const char* HEX = "0123456789ABCDEF";
    const bool escaped = needs_escaping(code, form);
    for (std::size_t i = 0; i < FUNCTION_SIZE - 1 && code[i] != '\0'; ++i) {
        const char c = code[i];
        if (escaped && (c == ESCAPE || needs_escape(c, form))) {
            const unsigned char u = static_cast<unsigned char>(c);
            put(ESCAPE);
            put(HEX[u >> 4]);
            put(HEX[u & 0xF]);
        } else {
            put(c == ' ' ? blank : c);
        }
    }
    return escaped;
}

inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/// Decodes an escaped code of `length` characters into `code`, keeping its first 4 characters;
/// false for a broken escape or one that gives a zero byte.
inline bool decode(const char* s, std::size_t length, char (&code)[FUNCTION_SIZE]) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) {
        char c = s[i];
        if (c == ESCAPE) {
            if (i + 2 >= length) return false;
            const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (n < FUNCTION_CHARS) code[n++] = c;
    }
    code[n] = '\0';
    return true;
}

/// True when the text starts with an escaped code: `code_length` characters holding an escape,
/// then "--" (the first separator at s[code_length]).
inline bool starts_escaped(const char* s, std::size_t code_length) {
    if (code_length == 0 || s[code_length] != SEPARATOR || s[code_length + 1] != SEPARATOR)
        return false;
    for (std::size_t i = 0; i < code_length; ++i)
        if (s[i] == ESCAPE) return true;
    return false;
}

}  // namespace crew::function_code
