// A world of the real simulator for unit tests, in a temporary simulator folder, with a
// capturing flight log and the host's event log switched on.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sim/core/docking.h"
#include "sim/core/flight_log.h"
#include "sim/core/input.h"
#include "sim/core/place.h"
#include "sim/core/world.h"
#include "sim/formats/bodies_table.h"
#include "sim/formats/class_config.h"
#include "sim/formats/scenario_io.h"
#include "support/temp_folder.h"

namespace vek2test {

/// The module entry points of a vessel class T of a test: made as `new T(h, fm)`, deleted as a T.
template <class T>
VESSEL* module_init(OBJHANDLE h, int fm) {
    return new T(h, fm);
}
template <class T>
void module_exit(VESSEL* v) {
    delete static_cast<T*>(v);
}

/// The Moon as the shipped bodies table gives it: mean radius (m) and GM (m^3/s^2), for tests
/// that work their expected values out by hand.
constexpr double MOON_R = 1737.4e3;
constexpr double MOON_GM = 4.9048695e12;

class SimWorld {
public:
    SimWorld() : SimWorld(shipped_bodies()) {}
    /// A world of the bodies `bodies` (at least one; the first is the default).
    explicit SimWorld(const std::vector<vek2sim::Body>& bodies)
        : log(nullptr, true), world(log, classes, bodies) {
        world.events().enable(true);
    }

    /// The bodies table that the simulator ships.
    static std::vector<vek2sim::Body> shipped_bodies() {
        std::ifstream in(VEK2_TEST_ROOT "/config/bodies.cfg", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        vek2sim::Error error;
        std::vector<vek2sim::Body> bodies;
        EXPECT_TRUE(vek2sim::parse_bodies("bodies.cfg", text, bodies, error)) << error;
        return bodies;
    }

    /// The shipped bodies as spheres of their mean radius that do not turn and pull as point
    /// masses (no J2), the air as it is: for tests whose closed forms know nothing of the turn,
    /// the oblateness or the ellipsoid.
    static std::vector<vek2sim::Body> still_bodies() {
        std::vector<vek2sim::Body> bodies = shipped_bodies();
        for (vek2sim::Body& b : bodies) {
            b.rotation_period = 0;
            b.j2 = 0;
            b.equatorial_radius = 0;
            b.flattening = 0;
        }
        return bodies;
    }

    /// A class CLASS served by the module MODULE linked into the test, with optional extra
    /// configuration lines.
    void add_class(const std::string& class_name, const std::string& module,
                   vek2sim::OvcInitFunc init, vek2sim::OvcExitFunc exit,
                   const std::string& extra_cfg = {}) {
        folder.write("config/vessels/" + class_name + ".cfg",
                     "module = " + module + "\n" + extra_cfg);
        classes.add_builtin_module(module, init, exit);
    }
    /// The same for a class whose vessel object is a T, made as `new T(h, fm)`.
    template <class T>
    void add_class(const std::string& class_name, const std::string& module,
                   const std::string& extra_cfg = {}) {
        add_class(class_name, module, module_init<T>, module_exit<T>, extra_cfg);
    }

    /// Makes a vessel and fails the test when it cannot be made.
    vek2sim::Vessel& create(const std::string& name, const std::string& class_name) {
        vek2sim::Error error;
        vek2sim::Vessel* v = world.create_vessel(name, class_name, error);
        EXPECT_NE(v, nullptr) << error;
        return *v;
    }

    TempFolder folder;  // entered first, left last
    vek2sim::ClassRegistry classes;
    vek2sim::FlightLog log;
    vek2sim::World world;
};

}  // namespace vek2test
