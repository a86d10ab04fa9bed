/*
 * Cuts scenario and script text into lines and words, converts words to numbers and builds
 * printable messages. Text is either cut into numbered content lines or checked line by line, and
 * both paths count lines from 1, so an error and a kept line name the same place in the source.
 * The word and number helpers then work on single lines and words, reporting failure by their
 * result. The functions share no state, but those returning a view point into the caller's
 * characters, which must outlive it.
 */
#include "sim/core/text.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vek2sim {

// When the text is all blanks, b reaches e, the second loop stops at once and the result is an
// empty view.
std::string_view trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

std::string trim(std::string_view s) {
    return std::string(trimmed(s));
}

std::string lower(std::string_view s) {
    return ascii::lower(s);
}

bool iequals(std::string_view a, std::string_view b) {
    return ascii::equals_ignoring_case(a, b);
}

// A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b". One '\r' before the newline is dropped.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

namespace {

// The UTF-8 byte-order mark that some editors put at the start of a file.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

}  // namespace

SourceLines content_lines(const std::string& text, std::string_view comment_marks) {
    // Read in place: each line is cut out of the text as a view and trimmed, and only the lines
    // kept become strings.
    SourceLines out;
    const std::string_view all(text);
    int number = 0;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the numbers kept are those of the
        // source text.
        ++number;
        // The mark must go before trimming, which does not count its bytes as blanks; left in, it
        // would hide a comment mark on the first line.
        if (number == 1 && line.substr(0, 3) == BYTE_ORDER_MARK) line.remove_prefix(3);
        line = trimmed(line);
        // The empty test comes first because line[0] needs a character.
        if (line.empty() || comment_marks.find(line[0]) != std::string_view::npos) continue;
        out.emplace_back(std::string(line), number);
    }
    return out;
}

// Stops at the first bad line and leaves error untouched when the text passes.
bool check_text(const std::string& file, const std::string& text, Error& error) {
    int number = 0;
    for (const std::string& line : split_lines(text)) {
        ++number;
        const size_t nul = line.find('\0');
        if (nul != std::string::npos) {
            error = {file, number,
                     format("a NUL byte at character %zu; a scenario or script is text", nul + 1)};
            return false;
        }
        if (line.size() > MAX_LINE_CHARS) {
            error = {file, number, format("line longer than %zu characters", MAX_LINE_CHARS)};
            return false;
        }
    }
    return true;
}

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string_view first_word(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && is_blank(s[b])) ++b;
    size_t e = b;
    while (e < s.size() && !is_blank(s[e])) ++e;
    return s.substr(b, e - b);
}

std::vector<std::string> split_words(std::string_view s) {
    // Counted first, so that the list is allocated once rather than grown word by word.
    size_t count = 0;
    // A word starts at a non-blank that is first or follows a blank: " a  bc" counts 2.
    for (size_t i = 0; i < s.size(); ++i)
        if (!is_blank(s[i]) && (i == 0 || is_blank(s[i - 1]))) ++count;
    std::vector<std::string> words;
    words.reserve(count);
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t b = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > b) words.emplace_back(s.substr(b, i - b));
    }
    return words;
}

bool parse_double(const std::string& word, double& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    double v = std::strtod(word.c_str(), &end);
    // The end must be the word's end, so "1.5x" fails; isfinite turns away "inf" and "nan", which
    // strtod accepts.
    if (end != word.c_str() + word.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parse_int(const std::string& word, long& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(word.c_str(), &end, 10);
    if (end != word.c_str() + word.size() || errno == ERANGE) return false;
    out = v;
    return true;
}

// The limit counts input bytes, before escaping, so the result can be longer than max_chars.
std::string shown(std::string_view text, std::size_t max_chars) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    const bool cut = text.size() > max_chars;
    if (cut) text = text.substr(0, max_chars);
    // Most text is printable throughout: that part is taken whole.
    std::size_t plain = 0;
    while (plain < text.size() && static_cast<unsigned char>(text[plain]) >= 0x20 &&
           static_cast<unsigned char>(text[plain]) < 0x7F)
        ++plain;
    std::string out;
    out.reserve(text.size() + (cut ? 3 : 0));
    out.append(text.data(), plain);
    for (const char ch : text.substr(plain)) {
        // A plain char may be negative, which would make the index into HEX wrong. A newline,
        // 0x0A, comes out as \x0A.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    if (cut) out += "...";
    return out;
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // vsnprintf uses up the list it is given, so the first try takes the copy and args stays fresh
    // for a second.
    va_copy(copy, args);
    // Written once where it fits a line's buffer (most do), measured and written again where not.
    char line[256];
    const int n = std::vsnprintf(line, sizeof line, fmt, copy);
    va_end(copy);
    // n leaves out the terminator: 255 characters fit, 256 do not. A negative n, an encoding
    // error, ends as an empty string.
    if (n >= 0 && static_cast<size_t>(n) < sizeof line) {
        va_end(args);
        return std::string(line, static_cast<size_t>(n));
    }
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    va_end(args);
    return out;
}

}  // namespace vek2sim
