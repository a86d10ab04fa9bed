// Telemetry: a CSV file with one row per vessel every so often of simulation time, for plotting
// a flight. Its columns are the flight figures (flight_figures.h) with the same decimals as the
// state line, the levels of the main, retro and hover thruster groups (0 to 1), then the lowest
// touchdown point's height over the ground (m), the air density at the vessel (kg/m^3, 6
// decimals) and its Mach number (3 decimals; 0 where there is no air).
#pragma once

#include <cstdio>
#include <string>

namespace vek2sim {

class World;

/// A telemetry file being written.
class Telemetry {
public:
    /// The header row, without its line end.
    static constexpr const char* HEADER =
        "t,vessel,status,alt,vs,hs,pitch,bank,hdg,mass,prop,main,retro,hover,agl,rho,mach";

    Telemetry() = default;
    Telemetry(const Telemetry&) = delete;
    Telemetry& operator=(const Telemetry&) = delete;
    ~Telemetry();

    /// Creates (or replaces) the file of host name `path` through the platform layer and writes
    /// the header; rows fall due every `every` seconds (above 0) of simulation time from 0 on.
    /// False when the file cannot be opened, with the reason in failure().
    bool open(const std::string& path, double every);
    /// Writes a row for every vessel when a row has fallen due since the last one: at the first
    /// look at or after each multiple of `every`. Call it before the first step and after each.
    void sample(const World& world);
    /// Hands the rows written so far to the file, for a reader while the run goes on.
    void flush();
    /// Closes the file; false when any of it could not be written, with the reason in
    /// failure().
    bool close();
    /// Why the file could not be opened or written ("its folder is missing: no such file or
    /// directory", "writing it failed: no space left on device"); empty while all went well.
    const std::string& failure() const { return failure_; }

private:
    /// Notes the first failure to write, with errno's words.
    void write_failed();

    std::FILE* file_ = nullptr;
    double every_ = 0.1;
    long next_ = 0;  // the multiple of `every_` that falls due next
    std::string failure_;
};

}  // namespace vek2sim
