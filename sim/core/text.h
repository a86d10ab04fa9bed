// Small text helpers of the simulator: trimming, splitting, case, numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/ascii.h"
#include "host/types.h"
#include "sim/core/error.h"

namespace vek2sim {

std::string trim(std::string_view s);
/// `s` without the blanks, tabs and line ends at either end, as a view into `s`.
std::string_view trimmed(std::string_view s);
std::string lower(std::string_view s);
/// ASCII letter case ignored.
bool iequals(std::string_view a, std::string_view b);
/// The lines of a text, without their line ends ("\n" or "\r\n").
std::vector<std::string> split_lines(const std::string& text);
/// Lines of a file with their numbers (from 1).
using SourceLines = std::vector<std::pair<std::string, int>>;
/// The one line reader of scenarios, scripts and class configurations: the lines of a text that
/// carry something, trimmed, with their numbers; blank lines and lines whose first character is
/// one of `comment_marks` are left out. A UTF-8 byte-order mark at the start is passed over.
SourceLines content_lines(const std::string& text, std::string_view comment_marks);

/// The largest scenario or script file read, bytes (16 MiB).
constexpr std::size_t MAX_INPUT_BYTES = std::size_t{16} << 20;
/// The longest line of a scenario or script, characters without its line end.
constexpr std::size_t MAX_LINE_CHARS = 4096;
/// Checks that a text read from `file` can be taken line by line: no line longer than
/// MAX_LINE_CHARS, no NUL byte (which would cut its line short); false with the line at fault
/// in `error`.
bool check_text(const std::string& file, const std::string& text, Error& error);
/// Words separated by blanks and tabs.
std::vector<std::string> split_words(std::string_view s);
/// The first word of `s` (the first of split_words), as a view into `s`; empty when `s` holds
/// only blanks and tabs.
std::string_view first_word(std::string_view s);
/// A whole word as a finite number; false when it is not one.
bool parse_double(const std::string& word, double& out);
/// A whole word as a decimal integer; false when it is not one or is out of range.
bool parse_int(const std::string& word, long& out);
/// The most bytes of a text from outside (a line, a word, a name, typed text, what a module
/// draws) that a message, a warning or the flight log shows; the rest is cut, and "..." marks
/// the cut.
constexpr std::size_t MAX_SHOWN_CHARS = 200;
/// A `max_chars` for shown() that keeps the whole text: only escaped, never cut.
constexpr std::size_t WHOLE_TEXT = SIZE_MAX;
/// A text from outside as the simulator shows it on a terminal or in the flight log: printable
/// ASCII (0x20 to 0x7E) as it is, every other byte (control characters such as ESC and BEL, DEL,
/// bytes above 127) as "\xHH" with two capital hex digits ("\x1B"); and of a text longer than
/// `max_chars` bytes only the first `max_chars`, then "...". A backslash stays a backslash, so
/// "\x1B" typed out in full reads the same as an escaped ESC.
std::string shown(std::string_view text, std::size_t max_chars = MAX_SHOWN_CHARS);
/// printf into a std::string.
std::string format(const char* fmt, ...) VEK2_PRINTF_LIKE(1, 2);

}  // namespace vek2sim
