/*
 * Turns each event into one text line stamped with simulation time, written to a stream if there
 * is one and kept in memory if capturing.
 */
#include "sim/flight_log.h"

namespace vek2sim {

FlightLog::FlightLog(std::FILE* out, bool capture) : out_(out), capture_(capture) {}

void FlightLog::event(double simt, std::string_view event, std::string_view args) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f", simt);
    std::string text(event);
    if (!args.empty()) {
        text += ' ';
        text += args;
    }
    if (out_) {
        std::fprintf(out_, "%s %s\n", stamp, text.c_str());
        // Flushed per event, so lines already logged survive a later crash.
        std::fflush(out_);
    }
    if (capture_) {
        lines_.push_back(std::string(stamp) + " " + text);
        // Last use of text: the move leaves its content unspecified, so the stamped copy is built
        // first.
        captured_.push_back(std::move(text));
    }
}

}  // namespace vek2sim
