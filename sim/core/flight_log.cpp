#include "sim/core/flight_log.h"

#include <charconv>

#include "sim/core/text.h"

namespace vek2sim {

FlightLog::FlightLog(std::FILE* out, bool capture) : out_(out), capture_(capture) {}

FlightLog::~FlightLog() {
    flush();
}

void FlightLog::flush() {
    if (out_ && unflushed_) std::fflush(out_);
    unflushed_ = false;
}

std::vector<std::string> FlightLog::take_lines() {
    std::vector<std::string> taken;
    taken.swap(lines_);
    captured_.clear();
    return taken;
}

void FlightLog::event(double simt, std::string_view event, std::string_view args) {
    if (!wanted()) return;
    // The digits "%.3f" gives (both round the exact binary value), to the time's full length,
    // without printf's cost.
    char digits[400];
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof digits, simt, std::chars_format::fixed, 3);
    const std::string stamp =
        r.ec == std::errc() ? std::string(digits, r.ptr) : format("%.3f", simt);
    // Names, typed text and what modules draw come from outside: a control byte would reach the
    // terminal that shows the log, so every byte outside printable ASCII is escaped (shown()).
    std::string text = shown(event, WHOLE_TEXT);
    if (!args.empty()) {
        text += ' ';
        text += shown(args, WHOLE_TEXT);
    }
    if (out_) {
        std::fprintf(out_, "%s %s\n", stamp.c_str(), text.c_str());
        unflushed_ = true;
    }
    if (capture_) {
        lines_.push_back(stamp + " " + text);
        captured_.push_back(std::move(text));
    }
}

}  // namespace vek2sim
