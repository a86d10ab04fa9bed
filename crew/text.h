// Small text helpers of the crew code: bounded copies that always cut to the field and end with a
// terminator, bounded lengths (ASCII letter case is host/ascii.h's). Texts that come from outside
// may be of any length and hold any byte, so nothing here reads past a limit it is given.
#pragma once

#include <cstddef>

namespace crew::text {

/// Characters of `s` before its terminator, but at most `limit`; 0 for null.
inline std::size_t bounded_length(const char* s, std::size_t limit) {
    if (s == nullptr) return 0;
    std::size_t n = 0;
    while (n < limit && s[n] != '\0') ++n;
    return n;
}

/// Copies at most `max_chars` characters of `src` (up to its terminator) into `dst` of
/// `dst_size` bytes, cut to fit, and terminates it. Null `src` gives the empty text.
inline void copy_cut(char* dst, std::size_t dst_size, const char* src, std::size_t max_chars) {
    if (dst == nullptr || dst_size == 0) return;
    const std::size_t room = dst_size - 1;
    const std::size_t n = bounded_length(src, max_chars < room ? max_chars : room);
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
    dst[n] = '\0';
}

/// copy_cut into a whole array field, as many characters as fit.
template <std::size_t N>
void copy_field(char (&dst)[N], const char* src) {
    copy_cut(dst, N, src, N - 1);
}

/// Appends `src` to the text in `dst` of `dst_size` bytes, cut so that the whole text has at
/// most `max_total` characters and fits.
inline void append_cut(char* dst, std::size_t dst_size, const char* src, std::size_t max_total) {
    if (dst == nullptr || dst_size == 0) return;
    const std::size_t used = bounded_length(dst, dst_size - 1);
    if (used >= max_total) {
        dst[used < dst_size ? used : dst_size - 1] = '\0';
        return;
    }
    copy_cut(dst + used, dst_size - used, src, max_total - used);
}

/// The decimal integer at the start of the first `max_chars` characters of `s`: blanks and tabs
/// first when `skip_blanks`, then an optional sign, then digits; no digits give 0. A number
/// beyond the range of int is held at its end, so any text is safe.
inline int leading_int(const char* s, std::size_t max_chars, bool skip_blanks) {
    if (s == nullptr) return 0;
    constexpr long long LIMIT = 2147483647LL;  // the range of a 32-bit int
    std::size_t i = 0;
    if (skip_blanks)
        while (i < max_chars && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < max_chars && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long value = 0;
    for (; i < max_chars && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > LIMIT) value = LIMIT + 1;  // held: one past the largest int keeps -LIMIT-1
    }
    if (negative) return static_cast<int>(-value);
    return static_cast<int>(value > LIMIT ? LIMIT : value);
}

/// `v` limited to `lo` to `hi`.
constexpr int clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace crew::text
