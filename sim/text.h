// Small text helpers of the simulator: trimming, splitting, case, numbers.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/types.h"

namespace vek2sim {

std::string trim(std::string_view s);
std::string lower(std::string_view s);
/// ASCII letter case ignored.
bool iequals(std::string_view a, std::string_view b);
/// The lines of a text, without their line ends ("\n" or "\r\n").
std::vector<std::string> split_lines(const std::string& text);
/// Lines of a file with their numbers (from 1).
using SourceLines = std::vector<std::pair<std::string, int>>;
/// The one line reader of scenarios, scripts and class configurations: the lines of a text that
/// carry something, trimmed, with their numbers; blank lines and lines whose first character is
/// one of `comment_marks` are left out.
SourceLines content_lines(const std::string& text, std::string_view comment_marks);
/// A path that the user gave, taken relative to the folder `start` (where the simulator was
/// started) unless it is absolute: it starts with a slash or a backslash, or with a drive
/// letter and a colon.
std::string from_start(const std::string& start, const std::string& path);
/// Words separated by blanks and tabs.
std::vector<std::string> split_words(std::string_view s);
/// A whole word as a finite number; false when it is not one.
bool parse_double(const std::string& word, double& out);
/// A whole word as a decimal integer; false when it is not one or is out of range.
bool parse_int(const std::string& word, long& out);
/// printf into a std::string.
std::string format(const char* fmt, ...) VEK2_PRINTF_LIKE(1, 2);

}  // namespace vek2sim
