// The one shape of an error in the simulator: the file and line at fault, when there are any,
// and what is wrong. Bad input is reported to the user as `vek2sim: ` and text().
#pragma once

#include <ostream>
#include <string>
#include <utility>

namespace vek2sim {

struct Error {
    std::string file;     ///< the file at fault, empty when none
    int line = 0;         ///< its line, 0 when the fault is the whole file
    std::string message;  ///< what is wrong; empty while nothing is

    Error() = default;
    /// An error that no file is at fault for.
    explicit Error(std::string what) : message(std::move(what)) {}
    Error(std::string at_file, int at_line, std::string what)
        : file(std::move(at_file)), line(at_line), message(std::move(what)) {}

    /// True while nothing is wrong.
    bool empty() const { return message.empty(); }
    /// "FILE:LINE: message", "FILE: message" or "message".
    std::string text() const {
        if (file.empty()) return message;
        if (line <= 0) return file + ": " + message;
        return file + ":" + std::to_string(line) + ": " + message;
    }
};

/// Writes the error's text to a stream (a test's failure message, a log).
inline std::ostream& operator<<(std::ostream& out, const Error& e) {
    return out << e.text();
}

}  // namespace vek2sim
