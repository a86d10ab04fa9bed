/*
 * Parses the text of saved scenarios, telemetry and flight logs into structures looked up by
 * vessel name, and turns vectors from the vessel frame to the global one. Text is cut into lines
 * first, then into words at whitespace or fields at commas, and the readers and log filters work
 * on those pieces. Scenario and Telemetry keep their values as strings, which become numbers only
 * when asked for.
 */
#include "flight_files.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace vek2valid {

namespace {
constexpr double DEG = 3.14159265358979323846 / 180;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline splits at '\n' alone, so a CRLF text would leave '\r' on the last field and a
        // lookup of the last header name would miss.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is pushed here. Empty fields count too: "a,,b" gives
    // three and "a," two, which keeps positions in step with the header.
    fields.push_back(field);
    return fields;
}
}  // namespace

std::vector<std::vector<std::string>> word_lines(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : lines_of(text)) {
        std::vector<std::string> words = words_of(line);
        if (!words.empty() && words[0][0] != '#') out.push_back(std::move(words));
    }
    return out;
}

Scenario read_scenario(const std::string& text) {
    Scenario s;
    // "# vek2sim scenario, saved at 12.000 s of simulation time"
    const std::string mark = "saved at ";
    const size_t at = text.find(mark);
    // The mark counts only in the first line. Without any newline, find gives npos, the largest
    // size_t, and the test still holds. atof stops at the first character that is not part of the
    // number.
    if (at != std::string::npos && at < text.find('\n'))
        s.time = std::atof(text.c_str() + at + mark.size());
    std::string vessel;
    for (const std::vector<std::string>& words : word_lines(text)) {
        if (words[0] == "vessel" && words.size() >= 2) {
            vessel = words[1];
            // The bare lookup creates the entry, so a vessel with an empty block is still in the
            // map.
            s.vessels[vessel];
        } else if (words[0] == "end") {
            vessel.clear();
        } else if (!vessel.empty()) {
            // A repeated key replaces the earlier line. A key alone stores an empty list, so has()
            // is true while numbers() is empty.
            s.vessels[vessel][words[0]] = std::vector<std::string>(words.begin() + 1, words.end());
        }
    }
    return s;
}

std::vector<double> Scenario::numbers(const std::string& vessel, const std::string& key,
                                      size_t skip) const {
    std::vector<double> out;
    auto v = vessels.find(vessel);
    if (v == vessels.end()) return out;
    auto line = v->second.find(key);
    if (line == v->second.end()) return out;
    for (size_t i = skip; i < line->second.size(); ++i)
        out.push_back(std::atof(line->second[i].c_str()));
    return out;
}

V3 Scenario::vector(const std::string& vessel, const std::string& key) const {
    const std::vector<double> n = numbers(vessel, key);
    // NaN marks a missing or short line, where zeros could pass for a real vector.
    if (n.size() < 3) return {NAN, NAN, NAN};
    return {n[0], n[1], n[2]};
}

bool Scenario::has(const std::string& vessel, const std::string& key) const {
    auto v = vessels.find(vessel);
    return v != vessels.end() && v->second.count(key) > 0;
}

Telemetry read_telemetry(const std::string& text) {
    Telemetry t;
    const std::vector<std::string> lines = lines_of(text);
    if (lines.empty()) return t;
    const std::vector<std::string> header = fields_of(lines[0]);
    // When a column name repeats, the last one wins.
    for (size_t i = 0; i < header.size(); ++i) t.columns[header[i]] = i;
    for (size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty()) t.rows.push_back(fields_of(lines[i]));
    return t;
}

std::vector<const std::vector<std::string>*> Telemetry::of(const std::string& vessel) const {
    std::vector<const std::vector<std::string>*> out;
    // at() throws std::out_of_range when the header has no vessel column, as with an empty text.
    const size_t column = columns.at("vessel");
    // The result points into rows, so it holds only while this Telemetry lives and its rows stay
    // unchanged.
    for (const auto& row : rows)
        if (row.size() > column && row[column] == vessel) out.push_back(&row);
    return out;
}

double Telemetry::number(const std::vector<std::string>& row, const std::string& column) const {
    auto c = columns.find(column);
    if (c == columns.end() || c->second >= row.size()) return NAN;
    return std::atof(row[c->second].c_str());
}

std::vector<ContactEvent> contact_events(const std::string& log, const std::string& vessel) {
    // "0.377 crash Bouncer 5.61", "1.088 liftoff Bouncer"
    std::vector<ContactEvent> out;
    for (const std::string& line : lines_of(log)) {
        const std::vector<std::string> w = words_of(line);
        if (w.size() < 3 || w[2] != vessel) continue;
        if (w[1] != "touchdown" && w[1] != "crash" && w[1] != "liftoff") continue;
        ContactEvent e;
        e.time = std::atof(w[0].c_str());
        e.kind = w[1];
        e.vessel = w[2];
        // Without a fourth word the speed keeps its default of 0.
        if (w.size() > 3) e.speed = std::atof(w[3].c_str());
        out.push_back(e);
    }
    return out;
}

std::vector<std::string> state_lines(const std::string& log, const std::string& vessel) {
    std::vector<std::string> out;
    for (const std::string& line : lines_of(log)) {
        const std::vector<std::string> w = words_of(line);
        // Cutting from " state " drops the time, so equal states at different times give equal
        // strings: "1.5 state Bouncer 7" becomes " state Bouncer 7".
        if (w.size() >= 3 && w[1] == "state" && w[2] == vessel)
            out.push_back(line.substr(line.find(" state ")));
    }
    return out;
}

V3 turn_to_global(const V3& att, const V3& v) {
    // Rx(a) has the rows (1, 0, 0), (0, cos a, sin a), (0, -sin a, cos a); Ry(b) the rows
    // (cos b, 0, sin b), (0, 1, 0), (-sin b, 0, cos b); Rz(c) the rows (cos c, sin c, 0),
    // (-sin c, cos c, 0), (0, 0, 1). R v = Rx (Ry (Rz v)).
    const double a = att[0] * DEG, b = att[1] * DEG, c = att[2] * DEG;
    // Rz acts first, then Ry, then Rx; another order gives another rotation. With attitude (0, 0,
    // 90), (1, 0, 0) becomes (0, -1, 0).
    V3 u = {std::cos(c) * v[0] + std::sin(c) * v[1], -std::sin(c) * v[0] + std::cos(c) * v[1],
            v[2]};
    // The right side is built whole before the assignment, so both sums use the old u[0] and u[2].
    u = {std::cos(b) * u[0] + std::sin(b) * u[2], u[1], -std::sin(b) * u[0] + std::cos(b) * u[2]};
    return {u[0], std::cos(a) * u[1] + std::sin(a) * u[2],
            -std::sin(a) * u[1] + std::cos(a) * u[2]};
}

}  // namespace vek2valid
