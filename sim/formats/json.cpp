/*
 * Builds indented JSON text in one string through chained calls. Values, keys and opening brackets
 * first pass through before_value(), which settles the comma and line break from a stack holding
 * one flag per open container. A key suspends that step for the value after it. Calls must nest
 * properly, since nothing here checks that containers are closed or that object values have keys.
 */
#include "sim/formats/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vek2sim {

// Indents two spaces per open container: four at depth 2. The end methods pop first, so a closing
// bracket sits one level further out than the contents.
void JsonWriter::newline() {
    out_ += '\n';
    out_.append(first_.size() * 2, ' ');
}

void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
        newline();
    }
}

JsonWriter& JsonWriter::begin_object() {
    before_value();
    out_ += '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_object() {
    // Needs an open container, as back() on an empty vector is undefined. An empty object stays on
    // one line as {}.
    bool empty = first_.back();
    first_.pop_back();
    if (!empty) newline();
    out_ += '}';
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    before_value();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    bool empty = first_.back();
    first_.pop_back();
    if (!empty) newline();
    out_ += ']';
    return *this;
}

JsonWriter& JsonWriter::key(const std::string& k) {
    before_value();
    quoted(k);
    out_ += ": ";
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(const std::string& s) {
    before_value();
    quoted(s);
    return *this;
}

void JsonWriter::quoted(const std::string& s) {
    out_ += '"';
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
    // characters below 0x20.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\t':
                out_ += "\\t";
                break;
            case '\r':
                out_ += "\\r";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out_ += buf;
                } else {
                    out_ += static_cast<char>(c);
                }
        }
    }
    out_ += '"';
}

JsonWriter& JsonWriter::value(const char* s) {
    // The explicit std::string picks the other overload; passing the pointer on would call this
    // method again.
    return value(std::string(s ? s : ""));
}

JsonWriter& JsonWriter::value(double d) {
    before_value();
    if (!std::isfinite(d)) {
        out_ += "null";  // JSON has no infinities
        return *this;
    }
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    out_.append(buf, r.ptr);
    return *this;
}

JsonWriter& JsonWriter::value(int i) {
    before_value();
    out_ += std::to_string(i);
    return *this;
}

JsonWriter& JsonWriter::value(unsigned i) {
    before_value();
    out_ += std::to_string(i);
    return *this;
}

JsonWriter& JsonWriter::value(bool b) {
    before_value();
    out_ += b ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    before_value();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::value(const VECTOR3& v) {
    before_value();
    // Vectors stay on one line.
    out_ += '[';
    // Components bypass before_value(), which would put each on its own line.
    for (int i = 0; i < 3; ++i) {
        if (i) out_ += ", ";
        if (!std::isfinite(v.data[i])) {
            out_ += "null";
            continue;
        }
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v.data[i]);
        out_.append(buf, r.ptr);
    }
    out_ += ']';
    return *this;
}

}  // namespace vek2sim
