// The flight log: the simulator's standard output, one line per event.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vek2sim {

/// Writes "<simulation time, 3 decimals> <event> <args>" lines, to a stream and, for tests, into
/// a list of captured lines. The stream is flushed by flush() (the world calls it once a step)
/// and when the log goes away, not after each line.
class FlightLog {
public:
    /// A log that writes to `out` (null: nowhere) and keeps the lines when `capture` is set.
    explicit FlightLog(std::FILE* out = stdout, bool capture = false);
    /// Flushes what is still buffered.
    ~FlightLog();
    FlightLog(const FlightLog&) = delete;
    FlightLog& operator=(const FlightLog&) = delete;

    /// Hands the lines written so far to the stream's reader; cheap when nothing was written
    /// since the last flush.
    void flush();

    /// Whether the lines go anywhere (a stream or the captured lists); when not, event() does
    /// nothing, and a caller may leave out making the text of an event.
    bool wanted() const { return out_ != nullptr || capture_; }

    /// Writes one event line at simulation time `simt` (seconds); `args` may be empty. Bytes
    /// outside printable ASCII are written escaped, as shown() writes them.
    void event(double simt, std::string_view event, std::string_view args);

    /// The lines written so far without their time stamps ("created VEK2-1 VEK2"), when
    /// capturing.
    const std::vector<std::string>& captured() const { return captured_; }
    /// The lines written so far with their time stamps, when capturing.
    const std::vector<std::string>& captured_lines() const { return lines_; }
    /// Hands over the lines captured since the last call, with their time stamps, and forgets
    /// them (both lists), so that a long run read as it goes keeps nothing.
    std::vector<std::string> take_lines();

private:
    std::FILE* out_;
    bool capture_;
    bool unflushed_ = false;  // lines written to `out_` since the last flush
    std::vector<std::string> captured_;
    std::vector<std::string> lines_;
};

}  // namespace vek2sim
