#include "sim/formats/bodies_table.h"

#include <algorithm>
#include <cmath>

#include "host/platform/platform.h"
#include "sim/core/text.h"

namespace vek2sim {

namespace {

// One "body" line's value into `b`; false with what is wrong.
bool read_body(const std::string& value, Body& b, Error& error) {
    const std::vector<std::string> words = split_words(value);
    const bool with_air = words.size() == 10 && iequals(words[6], "atmosphere");
    if (words.size() != 6 && !with_air) {
        error = Error(
            "\"body\" needs a name, a radius, a GM and a position (x y z), and optionally "
            "\"atmosphere DENSITY SCALE_HEIGHT SOUND_SPEED\"");
        return false;
    }
    double n[8] = {};
    const size_t count = with_air ? 8 : 5;
    for (size_t i = 0; i < count; ++i) {
        const std::string& word = words[i < 5 ? i + 1 : i + 2];
        if (!parse_double(word, n[i])) {
            const std::string quoted = shown(word);
            error = Error("\"" + quoted + "\" is not a number");
            return false;
        }
    }
    b.name = words[0];
    b.radius = n[0];
    b.gm = n[1];
    b.pos = _V(n[2], n[3], n[4]);
    if (with_air) b.air = {AirModel::EXPONENTIAL, n[5], n[6], n[7]};
    if (!(b.radius > 0) || !(b.gm > 0)) {
        error = Error("the radius and GM of \"" + b.name + "\" must be above 0");
        return false;
    }
    if (with_air && !(b.air.density >= 0 && b.air.scale_height > 0 && b.air.sound_speed > 0)) {
        error =
            Error("the atmosphere of \"" + b.name +
                  "\" needs a density of 0 or more and a scale height and speed of sound above 0");
        return false;
    }
    return true;
}

}  // namespace

bool parse_bodies(const std::string& file, const std::string& text, std::vector<Body>& out,
                  Error& error) {
    std::vector<Body> bodies;
    for (const auto& [line, line_no] : content_lines(text, "#;")) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || lower(trim(line.substr(0, eq))) != "body") {
            error = {file, line_no, "expected \"body = NAME RADIUS GM X Y Z ...\""};
            return false;
        }
        Body b;
        if (!read_body(trim(line.substr(eq + 1)), b, error)) {
            error.file = file;
            error.line = line_no;
            return false;
        }
        for (const Body& other : bodies) {
            if (iequals(other.name, b.name)) {
                error = {file, line_no, "a second body \"" + b.name + "\""};
                return false;
            }
        }
        bodies.push_back(b);
    }
    if (bodies.empty()) {
        error = {file, 0, "no body"};
        return false;
    }
    out = std::move(bodies);
    return true;
}

bool load_bodies(std::vector<Body>& out, Error& error) {
    const std::string path = platform::native_path(BODIES_FILE);
    std::string text;
    if (!platform::read_file(BODIES_FILE, text, MAX_INPUT_BYTES)) {
        error = {path, 0, "cannot read the bodies table"};
        return false;
    }
    return parse_bodies(path, text, out, error);
}

}  // namespace vek2sim
