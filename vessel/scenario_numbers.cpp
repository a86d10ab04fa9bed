// The plain form read here: blanks, an optional sign and one to nine digits (which always fit an
// int), and for "%d%lf" then blanks and a decimal number (an optional sign, digits with an
// optional point, at least one digit) followed by a blank or the end. Blanks are the six ASCII
// white-space characters, which every locale counts as such. Anything else (an exponent, a hex
// number, inf or nan, more digits, other bytes, a locale whose decimal point is not '.') is
// sscanf's to read, but for a letter where the int should begin, where sscanf reads nothing.
// Both std::from_chars and the C library round a decimal to the nearest
// double (in the default rounding mode, which the simulator never changes), so the value read is
// the same.
#include "vessel/scenario_numbers.h"

#ifndef _WIN32
#include <langinfo.h>
#endif

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace vek2_scenario {
namespace {

constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// An ASCII letter, which no locale counts as a blank and no "%d" reads: sscanf stops there
// having read nothing. The host's own lines that begin like a key ("landed" after "LAND") end
// here.
constexpr bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The current locale's decimal point. POSIX's nl_langinfo reads it in place, where localeconv
// fills in the whole of the locale's number formats first.
const char* decimal_point() {
#ifdef _WIN32
    return std::localeconv()->decimal_point;
#else
    return ::nl_langinfo(RADIXCHAR);
#endif
}

const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// Reads the plain int at `p` (blanks first); null when the text is not of that form.
const char* plain_int(const char* p, int& value) {
    p = skip_blanks(p);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int digits = 0;
    int v = 0;
    // Nine digits at most, so that the value never overflows: a longer number is sscanf's.
    while (is_digit(*p)) {
        if (++digits > 9) return nullptr;
        v = v * 10 + (*p - '0');
        ++p;
    }
    if (digits == 0) return nullptr;
    value = negative ? -v : v;
    return p;
}

// Reads the plain decimal at `p`, which is not a blank; null when the text is not of that form
// or the value is out of the double's range.
const char* plain_double(const char* p, double& value) {
    const char* start = *p == '+' ? p + 1 : p;
    const char* q = *p == '-' || *p == '+' ? p + 1 : p;
    int digits = 0;
    for (; is_digit(*q); ++q) ++digits;
    if (*q == '.') {
        for (++q; is_digit(*q); ++q) ++digits;
    }
    if (digits == 0 || !(*q == '\0' || is_blank(*q))) return nullptr;
    // The decimal point sscanf looks for is the locale's.
    const char* point = decimal_point();
    if (point == nullptr || point[0] != '.' || point[1] != '\0') return nullptr;
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(start, q, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != q) return nullptr;
    value = v;
    return q;
}

}  // namespace

int scan_int(const char* text, int& status) {
    if (is_letter(*skip_blanks(text))) return 0;
    int s = 0;
    if (plain_int(text, s) == nullptr) return std::sscanf(text, "%d", &status);
    status = s;
    return 1;
}

int scan_int_double(const char* text, int& status, double& proc) {
    if (is_letter(*skip_blanks(text))) return 0;
    int s = 0;
    const char* p = plain_int(text, s);
    if (p != nullptr && (*p == '\0' || is_blank(*p))) {
        p = skip_blanks(p);
        if (*p == '\0') {
            // sscanf stops at the end of the text: the status alone is read.
            status = s;
            return 1;
        }
        double d = 0.0;
        if (plain_double(p, d) != nullptr) {
            status = s;
            proc = d;
            return 2;
        }
    }
    return std::sscanf(text, "%d%lf", &status, &proc);
}

}  // namespace vek2_scenario
