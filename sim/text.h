// Small text helpers of the simulator: trimming, splitting, case, numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/types.h"

namespace vek2sim {

std::string trim(std::string_view s);
std::string lower(std::string_view s);
/// ASCII letter case ignored.
bool iequals(std::string_view a, std::string_view b);
/// The lines of a text, without their line ends ("\n" or "\r\n").
std::vector<std::string> split_lines(const std::string& text);
/// Words separated by blanks and tabs.
std::vector<std::string> split_words(std::string_view s);
/// A whole word as a finite number; false when it is not one.
bool parse_double(const std::string& word, double& out);
/// A whole word as a decimal integer; false when it is not one or is out of range.
bool parse_int(const std::string& word, long& out);
/// printf into a std::string.
std::string format(const char* fmt, ...) VEK2_PRINTF_LIKE(1, 2);

}  // namespace vek2sim
