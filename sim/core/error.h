// Bad input as the simulator reports it: one message naming the file and line.
#pragma once

#include <string>

namespace vek2sim {

struct Error {
    std::string file;     ///< the file at fault, empty when none
    int line = 0;         ///< its line, 0 when the fault is the whole file
    std::string message;  ///< what is wrong

    /// "FILE:LINE: message", "FILE: message" or "message".
    std::string text() const {
        if (file.empty()) return message;
        if (line <= 0) return file + ": " + message;
        return file + ":" + std::to_string(line) + ": " + message;
    }
};

}  // namespace vek2sim
