// ASCII letter case, the one folding that the module, the add-ons and the simulator share. Only
// 'A' to 'Z' and 'a' to 'z' change; every other byte, those above 127 included, stays as it is,
// whatever the locale and whether char is signed, which is why <cctype> is not used.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ascii {

/// 'A' to 'Z' as 'a' to 'z'; every other byte unchanged.
constexpr char to_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// 'a' to 'z' as 'A' to 'Z'; every other byte unchanged.
constexpr char to_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

/// True for the ASCII letters and digits only.
constexpr bool is_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/// `s` with its ASCII upper-case letters in lower case.
inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = to_lower(c);
    return out;
}

/// True when `a` and `b` are the same text ignoring ASCII case.
constexpr bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (to_lower(a[i]) != to_lower(b[i])) return false;
    return true;
}

/// True when the terminated texts `a` and `b` are the same ignoring ASCII case, both shorter
/// than `limit` characters; texts of `limit` or more characters never match, and neither text is
/// read past `limit` characters. Null never matches.
constexpr bool equals_ignoring_case(const char* a, const char* b, std::size_t limit) {
    if (a == nullptr || b == nullptr) return false;
    for (std::size_t i = 0; i < limit; ++i) {
        if (to_lower(a[i]) != to_lower(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return false;
}

/// True when the terminated text `text` begins with `prefix`, ignoring ASCII case; `text` is
/// read no further than the length of `prefix`. Null never matches.
constexpr bool starts_with_ignoring_case(const char* text, const char* prefix) {
    if (text == nullptr || prefix == nullptr) return false;
    for (; *prefix != '\0'; ++text, ++prefix)
        if (*text == '\0' || to_lower(*text) != to_lower(*prefix)) return false;
    return true;
}

}  // namespace ascii
