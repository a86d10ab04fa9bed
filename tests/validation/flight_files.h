// What a validation flight leaves behind, read back: its saved scenarios, its telemetry and the
// events of its flight log.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "references.h"

namespace vek2valid {

/// The words of each line of a text, blank lines and comment lines ('#') left out.
std::vector<std::vector<std::string>> word_lines(const std::string& text);

/// A scenario as saved (or as written for a flight): the time of the save (from its first
/// line, 0 for a flight's own scenario) and each vessel's lines as words, keyed by the first.
struct Scenario {
    double time = 0;
    std::map<std::string, std::map<std::string, std::vector<std::string>>> vessels;

    /// The numbers after KEY in VESSEL's block (empty when it has no such line); `skip` words
    /// after the key are passed over (the body of a landed line).
    std::vector<double> numbers(const std::string& vessel, const std::string& key,
                                size_t skip = 0) const;
    V3 vector(const std::string& vessel, const std::string& key) const;
    bool has(const std::string& vessel, const std::string& key) const;
};
Scenario read_scenario(const std::string& text);

/// A telemetry file: its columns by name and its rows.
struct Telemetry {
    std::map<std::string, size_t> columns;
    std::vector<std::vector<std::string>> rows;

    /// The rows of one vessel, in time order.
    std::vector<const std::vector<std::string>*> of(const std::string& vessel) const;
    double number(const std::vector<std::string>& row, const std::string& column) const;
};
Telemetry read_telemetry(const std::string& text);

/// A touchdown, crash or lift-off of the flight log: its time, kind, vessel and speed (m/s, 0 for
/// a lift-off).
struct ContactEvent {
    double time = 0;
    std::string kind, vessel;
    double speed = 0;
};
std::vector<ContactEvent> contact_events(const std::string& log, const std::string& vessel);

/// The flight log's state lines of a vessel, without their times.
std::vector<std::string> state_lines(const std::string& log, const std::string& vessel);

/// The rotation from the vessel frame to the global frame of a saved attitude (degrees):
/// R = Rx(a) Ry(b) Rz(c), rows as the README gives them; R v for a vector v of the vessel frame.
V3 turn_to_global(const V3& att_degrees, const V3& v);

}  // namespace vek2valid
