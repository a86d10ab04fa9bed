// Function codes in texts that separate their fields with "-": a crew line's value
// (CODE-NAME-AGE-PULSE-WEIGHT) and a member's label on a crew vessel (CODE-NAME). A code may
// hold characters that such a text cannot carry as they are ("-" would be taken for the
// separator; control bytes and bytes beyond ASCII could split a word or a line; a crew vessel's
// name writes blanks as "_", so an "_" of a code came back from it as a blank; and a label has
// no mark of its escaped form, so a plain "%" and two hex digits came back as the byte they
// spell), so such a code is written escaped: each of those bytes, "%" among them, as "%" and two
// upper-case hex digits. A code without them is written as it is, so every text of the plain
// form reads as before.
#pragma once

#include <cstddef>

#include "crew/crew_manager.h"

namespace crew::function_code {

constexpr char ESCAPE = '%';

/// True for a byte that an escaped code writes as %XX: "-", "_", "%", control bytes, 0x7F and
/// above.
inline bool needs_escape(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return c == '-' || c == '_' || c == ESCAPE || u < 0x20 || u >= 0x7F;
}

/// True when the code (up to its terminator or FUNCTION_SIZE - 1 characters) must be escaped.
inline bool needs_escaping(const char* code) {
    for (std::size_t i = 0; i < FUNCTION_SIZE - 1 && code[i] != '\0'; ++i)
        if (needs_escape(code[i])) return true;
    return false;
}

/// Calls put(c) for each character of the code as written: escaped when it needs it, and with
/// every blank handed to `blank` (which gives what a blank becomes in that text).
template <typename Put>
void write(const char* code, char blank, Put put) {
    constexpr const char* HEX = "0123456789ABCDEF";
    const bool escaped = needs_escaping(code);
    for (std::size_t i = 0; i < FUNCTION_SIZE - 1 && code[i] != '\0'; ++i) {
        const char c = code[i];
        if (escaped && needs_escape(c)) {
            const unsigned char u = static_cast<unsigned char>(c);
            put(ESCAPE);
            put(HEX[u >> 4]);
            put(HEX[u & 0xF]);
        } else {
            put(c == ' ' ? blank : c);
        }
    }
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

}  // namespace crew::function_code
