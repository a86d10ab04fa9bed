#include "sim/formats/bodies_table.h"

#include <algorithm>
#include <cmath>

#include "host/platform/platform.h"
#include "sim/core/text.h"

namespace vek2sim {

namespace {

// The WGS 84 ellipsoid: its semi-major axis, m, and flattening.
constexpr double WGS84_EQUATORIAL_RADIUS = 6378137.0;
constexpr double WGS84_FLATTENING = 1 / 298.257223563;

// The largest J2 of a body in magnitude: (C - A) / (M R^2) is at most 1/2, which a thin ring of
// radius R reaches, the flattest that a mass within R can be; a prolate body's J2, below 0, is
// taken as far the other way.
constexpr double MOST_J2 = 0.5;

// The words of one body line and where reading has come to.
struct Words {
    const std::vector<std::string>& words;
    size_t at = 0;
    bool done() const { return at >= words.size(); }
};

// The `count` numbers after the keyword at w.at into `out`, past which w moves; false with
// `needs` (what the keyword wants) when one is missing or is not a number.
bool numbers_after(Words& w, size_t count, const std::string& needs, double* out, Error& error) {
    for (size_t k = 0; k < count; ++k) {
        const size_t i = w.at + 1 + k;
        if (i >= w.words.size()) {
            error = Error(needs);
            return false;
        }
        if (!parse_double(w.words[i], out[k])) {
            const std::string quoted = shown(w.words[i]);
            error = Error(needs + ", not \"" + quoted + "\"");
            return false;
        }
    }
    w.at += 1 + count;
    return true;
}

// The group "atmosphere ..." at w.at into `b`; false with what is wrong.
bool read_atmosphere(Words& w, Body& b, Error& error) {
    const std::string needs =
        "\"atmosphere\" needs \"us1976\", \"mars\" or \"exponential DENSITY SCALE_HEIGHT "
        "SOUND_SPEED\"";
    const std::string model = w.at + 1 < w.words.size() ? w.words[w.at + 1] : std::string();
    if (iequals(model, "us1976") || iequals(model, "mars")) {
        b.air = {iequals(model, "mars") ? AirModel::MARS : AirModel::US1976, 0, 0, 0};
        w.at += 2;
        return true;
    }
    double n[3] = {};
    if (iequals(model, "exponential")) {
        ++w.at;
        if (!numbers_after(w, 3,
                           "\"atmosphere exponential\" needs DENSITY SCALE_HEIGHT SOUND_SPEED", n,
                           error))
            return false;
    } else {
        // The old form, "atmosphere DENSITY SCALE_HEIGHT SOUND_SPEED", which stored tables use.
        double first = 0;
        if (!parse_double(model, first)) {
            const std::string quoted = shown(model);
            error = Error(model.empty() ? needs : needs + ", not \"" + quoted + "\"");
            return false;
        }
        if (!numbers_after(w, 3, needs, n, error)) return false;
    }
    b.air = {AirModel::EXPONENTIAL, n[0], n[1], n[2]};
    if (!(b.air.density >= 0 && b.air.scale_height > 0 && b.air.sound_speed > 0)) {
        error = Error("the atmosphere of \"" + b.name +
                      "\" needs a density of 0 or more and a scale height and speed of sound "
                      "above 0");
        return false;
    }
    return true;
}

// The group "ellipsoid ..." at w.at into `b`; false with what is wrong.
bool read_ellipsoid(Words& w, Body& b, Error& error) {
    if (w.at + 1 < w.words.size() && iequals(w.words[w.at + 1], "wgs84")) {
        b.equatorial_radius = WGS84_EQUATORIAL_RADIUS;
        b.flattening = WGS84_FLATTENING;
        w.at += 2;
    } else {
        double n[2] = {};
        if (!numbers_after(w, 2, "\"ellipsoid\" needs EQUATORIAL_RADIUS FLATTENING or \"wgs84\"", n,
                           error))
            return false;
        b.equatorial_radius = n[0];
        b.flattening = n[1];
        if (!(b.equatorial_radius > 0) || !(b.flattening >= 0 && b.flattening < 1)) {
            error = Error("the ellipsoid of \"" + b.name +
                          "\" needs an equatorial radius above 0 and a flattening of 0 or more "
                          "and below 1");
            return false;
        }
    }
    // Any mean of an ellipsoid's radii lies between its polar and its equatorial one: a mean
    // radius outside them is a figure mistyped.
    const double polar = b.equatorial_radius * (1 - b.flattening);
    if (!(b.radius >= polar && b.radius <= b.equatorial_radius)) {
        error = Error("the mean radius of \"" + b.name +
                      format("\", %.10g m, is not between its ellipsoid's polar and equatorial "
                             "radii, %.10g and %.10g m",
                             b.radius, polar, b.equatorial_radius));
        return false;
    }
    return true;
}

// One "body" line's value into `b`; false with what is wrong.
bool read_body(const std::string& value, Body& b, Error& error) {
    const std::vector<std::string> words = split_words(value);
    if (words.size() < 6) {
        error = Error(
            "\"body\" needs a name, a radius, a GM and a position (x y z), then any of "
            "\"rotation PERIOD\", \"j2 J2\", \"ellipsoid EQUATORIAL_RADIUS FLATTENING\" and "
            "\"atmosphere MODEL\"");
        return false;
    }
    double n[5] = {};
    for (size_t i = 0; i < 5; ++i) {
        if (!parse_double(words[i + 1], n[i])) {
            const std::string quoted = shown(words[i + 1]);
            error = Error("\"" + quoted + "\" is not a number");
            return false;
        }
    }
    b.name = words[0];
    b.radius = n[0];
    b.gm = n[1];
    b.pos = _V(n[2], n[3], n[4]);
    if (!(b.radius > 0) || !(b.gm > 0)) {
        error = Error("the radius and GM of \"" + b.name + "\" must be above 0");
        return false;
    }
    // The keyword groups, in any order, each once.
    const char* const keywords[] = {"rotation", "j2", "ellipsoid", "atmosphere"};
    bool given[4] = {};
    Words w{words, 6};
    while (!w.done()) {
        const std::string& word = words[w.at];
        size_t k = 0;
        while (k < 4 && !iequals(word, keywords[k])) ++k;
        if (k == 4) {
            const std::string quoted = shown(word);
            error = Error("\"" + quoted +
                          "\" is not a word of a body line: expected \"rotation\", \"j2\", "
                          "\"ellipsoid\" or \"atmosphere\"");
            return false;
        }
        if (given[k]) {
            error = Error(format("\"%s\" is given twice for \"%s\"", keywords[k], b.name.c_str()));
            return false;
        }
        given[k] = true;
        double x = 0;
        switch (k) {
            case 0:
                // Sidereal, in seconds; a body turning the other way (retrograde) is not taken:
                // the world turns every body toward the east.
                if (!numbers_after(w, 1,
                                   "\"rotation\" needs the sidereal rotation period in seconds", &x,
                                   error))
                    return false;
                if (!(x > 0)) {
                    error = Error("the rotation period of \"" + b.name +
                                  "\" must be above 0 seconds (a body that does not turn has no "
                                  "\"rotation\")");
                    return false;
                }
                b.rotation_period = x;
                break;
            case 1:
                if (!numbers_after(w, 1, "\"j2\" needs the second zonal harmonic J2", &x, error))
                    return false;
                if (!(std::fabs(x) <= MOST_J2)) {
                    error = Error("the J2 of \"" + b.name + "\" must be between -0.5 and 0.5");
                    return false;
                }
                b.j2 = x;
                break;
            case 2:
                if (!read_ellipsoid(w, b, error)) return false;
                break;
            default:
                if (!read_atmosphere(w, b, error)) return false;
                break;
        }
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
    std::string text, reason;
    if (!platform::read_file(BODIES_FILE, text, MAX_INPUT_BYTES, &reason)) {
        error = {path, 0, "cannot read the bodies table: " + reason};
        return false;
    }
    return parse_bodies(path, text, out, error);
}

}  // namespace vek2sim
