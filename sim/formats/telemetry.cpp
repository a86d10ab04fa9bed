#include "sim/formats/telemetry.h"

#include <cerrno>
#include <cmath>

#include "host/platform/platform.h"
#include "sim/core/flight_figures.h"
#include "sim/core/text.h"
#include "sim/core/world.h"

namespace vek2sim {

namespace {

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

Telemetry::~Telemetry() {
    close();
}

bool Telemetry::open(const std::string& path, double every) {
    close();
    failure_.clear();
    // Binary: the same bytes, one "\n" a row, on every platform.
    file_ = platform::open_file(path.c_str(), "wb", &failure_);
    if (!file_) return false;
    every_ = every;
    next_ = 0;
    if (std::fprintf(file_, "%s\n", HEADER) < 0) write_failed();
    return true;
}

void Telemetry::write_failed() {
    if (failure_.empty()) failure_ = "writing it failed: " + platform::error_text(errno);
}

void Telemetry::sample(const World& world) {
    if (!file_) return;
    const double t = world.time().simt;
    // A hair of tolerance keeps 0.1 x 3 due at 0.30000000000000004 s of steps of 0.1.
    const bool due = !(t < next_ * every_ - 1e-9);
    // Between the rows of the grid, a vessel that touched down, crashed or lifted off in the
    // last step gets a row of its own at the step's end, so that a bounce never falls between
    // rows.
    auto touched = [&world](const Vessel& v) {
        for (const ContactEvent& e : world.contacts())
            if (e.vessel == &v) return true;
        return false;
    };
    if (!due && world.contacts().empty()) return;
    int count = 0;
    const FigureField* fields = figure_fields(count);
    for (const auto& v : world.vessels()) {
        if (v->deleted || (!due && !touched(*v))) continue;
        const FlightFigures f = flight_figures(*v);
        std::string row = format("%.3f", t);
        auto column = [&row](const std::string& text) {
            row += ',';
            row += text;
        };
        column(csv_field(v->name));
        column(status_name(f.status));
        // The state line's figures but agl, which came later and so joins the columns at the end.
        const FigureField* agl = nullptr;
        for (int i = 0; i < count; ++i) {
            if (fields[i].value == &FlightFigures::agl) {
                agl = &fields[i];
                continue;
            }
            column(figure_text(fields[i], f));
        }
        for (THGROUP_TYPE g : {THGROUP_MAIN, THGROUP_RETRO, THGROUP_HOVER})
            column(figure_text(v->def.group_level(g), 3));
        column(agl ? figure_text(*agl, f) : std::string());
        // Six significant digits: the air 90 km over the Earth (3.4e-6 kg/m^3 in the US
        // Standard Atmosphere 1976) shows as well as the air at the ground.
        column(f.rho > 0 ? format("%.6g", f.rho) : std::string("0"));
        column(figure_text(f.mach, 3));
        if (std::fprintf(file_, "%s\n", row.c_str()) < 0) write_failed();
    }
    // The next multiple after this time: a step longer than `every` writes one row, not several.
    if (due) next_ = static_cast<long>(std::floor(t / every_ + 1e-9)) + 1;
}

void Telemetry::flush() {
    if (file_ && std::fflush(file_) != 0) write_failed();
}

bool Telemetry::close() {
    if (!file_) return failure_.empty();
    if (std::fclose(file_) != 0) write_failed();
    file_ = nullptr;
    return failure_.empty();
}

}  // namespace vek2sim
