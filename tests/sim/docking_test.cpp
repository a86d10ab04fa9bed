// Docking in the simulator: ports from the class configuration, the world's dock and undock with
// their refusals, log lines and callbacks, docked vessels moving as one body (against closed
// forms), docked pairs in scenarios and scripts, and what inspect shows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host/sdk.h"
#include "sim/app/inspect.h"
#include "sim/core/physics.h"
#include "sim/core/text.h"
#include "sim/core/vecmath.h"
#include "sim/formats/scenario.h"
#include "sim/formats/script.h"
#include "support/json_reader.h"
#include "support/sim_world.h"

namespace {

using vek2sim::mul;
using vek2sim::sub;
using vek2sim::transpose;

using vek2test::MOON_GM;
using vek2test::MOON_R;

// A test pod: 1,000 kg with no tank, principal moments (2, 4, 8) m^2, touchdown points 2 m
// below its origin, a 5 kN lift engine along +y at its origin and a 100 N thruster at (1, 0, 0)
// along +z. Its class declares a port on top and one below (POD_CFG). It remembers its dock
// events as "PORT MATE" ("none" when undocked).
class Pod final : public VESSEL2 {
public:
    Pod(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(1000);
        SetPMI(_V(2, 4, 8));
        SetTouchdownPoints(_V(0, -2, 1), _V(-1, -2, -1), _V(1, -2, -1));
        lift = CreateThruster(_V(0, 0, 0), _V(0, 1, 0), 5000, nullptr, 1000);
        CreateThrusterGroup(&lift, 1, THGROUP_HOVER);
        turner = CreateThruster(_V(1, 0, 0), _V(0, 0, 1), 100, nullptr, 1000);
    }
    void clbkDockEvent(int dock, OBJHANDLE mate) override {
        char name[64] = "none";
        if (mate) oapiGetObjectName(mate, name, sizeof name);
        dock_events.push_back(std::to_string(dock) + " " + name);
    }
    void clbkPostStep(double, double, double) override {
        if (on_post_step) on_post_step();
    }
    THRUSTER_HANDLE lift = nullptr, turner = nullptr;
    std::vector<std::string> dock_events;
    std::function<void()> on_post_step;
};

VESSEL* pod_init(OBJHANDLE h, int fm) {
    return new Pod(h, fm);
}
void pod_exit(VESSEL* v) {
    delete static_cast<Pod*>(v);
}

// Port 0 on top, facing up; port 1 below, facing down; both with the rotation reference forward.
// Pod B's port 0 on pod A's port 0 stands B upside down on A, turned 180 degrees about z, its
// origin 4 m above A's; B's port 1 on A's port 0 stands B upright on A, 4 m above.
const char* const POD_CFG = "dock = 0 2 0  0 1 0  0 0 1\ndock = 0 -2 0  0 -1 0  0 0 1\n";

class Docking : public ::testing::Test {
protected:
    Docking() { sim.add_class("Pod", "PodModule", pod_init, pod_exit, POD_CFG); }

    // Loads a scenario; false with `error` set when it does not load.
    bool load(const std::string& text) {
        vek2sim::Scenario scn;
        return vek2sim::parse_scenario("d.scn", text, scn, error) &&
               vek2sim::load_scenario(sim.world, scn, error);
    }
    // Pods in free flight far out (gravity 1.2e-4 m/s^2 at 2e8 m), at rest, attitude 0.
    void far_out(const std::vector<std::string>& names) {
        std::string text;
        for (size_t i = 0; i < names.size(); ++i)
            text += "vessel " + names[i] + " Pod\n  pos 200000000 " + std::to_string(100 * i) +
                    " 0\n  vel 0 0 0\n  att 0 0 0\nend\n";
        ASSERT_TRUE(load(text)) << error.text();
    }
    vek2sim::Vessel& v(const std::string& name) { return *sim.world.find(name); }
    Pod& pod(const std::string& name) { return *static_cast<Pod*>(v(name).iface); }
    bool dock(const std::string& a, UINT pa, const std::string& b, UINT pb) {
        vek2sim::Error reason;
        const bool done = vek2sim::dock(sim.world, v(a), pa, v(b), pb, reason);
        EXPECT_TRUE(done) << reason;
        return done;
    }
    void run(double seconds, double dt) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i) sim.world.step(dt);
    }
    // Where b stands in a's frame.
    VECTOR3 offset_in(const std::string& a, const std::string& b) {
        return mul(transpose(vek2sim::global_rotation(v(a))),
                   sub(vek2sim::relative_position(v(b)), vek2sim::relative_position(v(a))));
    }
    std::vector<std::string> log_lines(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : sim.log.captured())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

    vek2test::SimWorld sim{vek2test::SimWorld::still_bodies()};
    vek2sim::Error error;
};

void expect_near(const VECTOR3& got, const VECTOR3& want, double tolerance,
                 const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// --- Ports from the class configuration ------------------------------------------------------

TEST_F(Docking, PortsComeFromTheClassConfigurationNormalised) {
    sim.add_class("Leaning", "PodModule", pod_init, pod_exit, "dock = 1 2 3  0 2 0  0 0.5 3\n");
    Pod& p = *static_cast<Pod*>(sim.create("L", "Leaning").iface);
    ASSERT_EQ(p.DockCount(), 1u);
    EXPECT_EQ(p.GetDockHandle(1), nullptr);
    const vek2sim::DockPort& port = sim.world.find("L")->def.docks[0];
    expect_near(port.pos, _V(1, 2, 3), 0, "pos");
    expect_near(port.dir, _V(0, 1, 0), 1e-15, "direction made a unit vector");
    // (0, 0.5, 3) less its part along the direction, (0, 0.5, 0), is (0, 0, 3).
    expect_near(port.rot, _V(0, 0, 1), 1e-15, "rotation reference at right angles");

    Pod& a = *static_cast<Pod*>(sim.create("A", "Pod").iface);
    EXPECT_EQ(a.DockCount(), 2u);
    EXPECT_NE(a.GetDockHandle(0), nullptr);
    EXPECT_NE(a.GetDockHandle(1), a.GetDockHandle(0));
    EXPECT_EQ(a.GetDockHandle(2), nullptr);
    EXPECT_EQ(a.GetDockStatus(a.GetDockHandle(0)), nullptr);
}

TEST_F(Docking, PortsOfAnyFiniteLengthKeepTheirDirection) {
    // Squared, a component of 1e300 overflows and one of 1e-300 underflows: the length of such a
    // vector cannot be taken as it stands. (0, 1, 1) less its part along (0, 1, 0) is (0, 0, 1).
    struct Case {
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {"Huge", "dock = 0 2 0  0 1e300 0  0 1e300 1e300"},
        {"Tiny", "dock = 0 2 0  0 1e-300 0  0 1e-300 1e-300"},
    };
    for (const Case& c : cases) {
        // A module of its own for each class: adding a module again under a name replaces the
        // one that the classes made before still use.
        sim.add_class(c.name, std::string("Pod") + c.name, pod_init, pod_exit,
                      std::string(c.line) + "\n");
        vek2sim::Error reason;
        const vek2sim::Vessel* v = sim.world.create_vessel(c.name, c.name, reason);
        ASSERT_NE(v, nullptr) << c.name << ": " << reason;
        const vek2sim::DockPort& port = v->def.docks[0];
        expect_near(port.dir, _V(0, 1, 0), 1e-15, std::string(c.name) + " direction");
        expect_near(port.rot, _V(0, 0, 1), 1e-15, std::string(c.name) + " rotation reference");
    }
}

TEST_F(Docking, MalformedPortLineIsAnErrorNamingFileAndLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"dock = 0 2 0  0 1 0  0 0", "\"dock\" needs nine numbers"},
        {"dock = 0 2 0  0 1 0  0 0 1 1", "\"dock\" needs nine numbers"},
        {"dock = 0 2 0  0 up 0  0 0 1", "\"dock\" needs nine numbers"},
        {"dock = 0 2 0  0 0 0  0 0 1", "the docking port's direction is (0, 0, 0)"},
        {"dock = 0 2 0  0 1 0  0 -3 0",
         "the docking port's rotation reference lies along its direction"},
        {"dock = 0 2 0  0 1 0  0 0 0",
         "the docking port's rotation reference lies along its direction"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Bad" + std::to_string(n++);
        sim.add_class(name, "PodModule", pod_init, pod_exit,
                      "# a port\n" + std::string(c.line) + "\n");
        vek2sim::Error reason;
        EXPECT_EQ(sim.world.create_vessel(name, name, reason), nullptr) << c.line;
        EXPECT_NE(reason.text().find(name + ".cfg:3: " + c.message), std::string::npos)
            << c.line << ": " << reason;
    }
}

// --- Dock and undock -------------------------------------------------------------------------

TEST_F(Docking, DockedPortsMeetWithDirectionsOppositeAndReferencesAlike) {
    // A at an attitude of no special kind; B anywhere: B is moved to A.
    ASSERT_TRUE(
        load("vessel A Pod\n  pos 200000000 0 0\n  vel 1 2 3\n  att 30 40 50\nend\n"
             "vessel B Pod\n  pos 200000000 500 0\n  vel 0 0 0\nend\n"))
        << error.text();
    ASSERT_TRUE(dock("A", 0, "B", 0));
    const MATRIX3 ra = vek2sim::global_rotation(v("A")), rb = vek2sim::global_rotation(v("B"));
    const vek2sim::DockPort &pa = v("A").def.docks[0], &pb = v("B").def.docks[0];
    const VECTOR3 at_a = vek2sim::add(vek2sim::relative_position(v("A")), mul(ra, pa.pos));
    const VECTOR3 at_b = vek2sim::add(vek2sim::relative_position(v("B")), mul(rb, pb.pos));
    expect_near(at_b, at_a, 1e-6, "the ports at one point");
    expect_near(mul(rb, pb.dir), vek2sim::scale(mul(ra, pa.dir), -1), 1e-12, "directions opposite");
    expect_near(mul(rb, pb.rot), mul(ra, pa.rot), 1e-12, "rotation references alike");
    // In A's frame: B turned 180 degrees about z, its origin at (0, 4, 0); B moves with A.
    expect_near(offset_in("A", "B"), _V(0, 4, 0), 1e-6, "B's origin");
    expect_near(v("B").rvel, v("A").rvel, 1e-12, "B's velocity");

    EXPECT_EQ(pod("A").GetDockStatus(pod("A").GetDockHandle(0)), v("B").handle);
    EXPECT_EQ(pod("B").GetDockStatus(pod("B").GetDockHandle(0)), v("A").handle);
    EXPECT_EQ(pod("A").GetDockStatus(pod("A").GetDockHandle(1)), nullptr);
    EXPECT_EQ(log_lines("docked"), std::vector<std::string>{"docked A 0 B 0"});
    EXPECT_EQ(pod("A").dock_events, std::vector<std::string>{"0 B"});
    EXPECT_EQ(pod("B").dock_events, std::vector<std::string>{"0 A"});
}

TEST_F(Docking, TheVesselMovedBringsTheVesselsDockedToIt) {
    far_out({"A", "B", "C"});
    ASSERT_TRUE(dock("B", 0, "C", 1));  // C upright on B
    ASSERT_TRUE(dock("A", 0, "B", 1));  // B, with C, upright on A
    expect_near(offset_in("A", "B"), _V(0, 4, 0), 1e-6, "B");
    expect_near(offset_in("A", "C"), _V(0, 8, 0), 1e-6, "C");
    EXPECT_EQ(docked_set(sim.world, v("C")).members.size(), 3u);
}

TEST_F(Docking, RefusedDocksSayWhy) {
    far_out({"A", "B", "C"});
    ASSERT_TRUE(dock("A", 0, "B", 0));
    struct Case {
        const char *a, *b;
        UINT pa, pb;
        const char* reason;
    };
    const Case cases[] = {
        {"A", "C", 2, 0, "A has no port 2 (it has 2)"},
        {"C", "A", 0, 5, "A has no port 5 (it has 2)"},
        {"C", "A", 1, 0, "port 0 of A is in use (docked to B)"},
        {"C", "C", 0, 1, "C cannot dock to itself"},
        {"A", "B", 1, 1, "A and B are already docked together"},
    };
    for (const Case& c : cases) {
        vek2sim::Error reason;
        EXPECT_FALSE(vek2sim::dock(sim.world, v(c.a), c.pa, v(c.b), c.pb, reason)) << c.reason;
        EXPECT_EQ(reason.text(), c.reason);
    }
    EXPECT_EQ(log_lines("docked").size(), 1u);
    EXPECT_EQ(pod("C").dock_events.size(), 0u);
}

TEST_F(Docking, DeletedVesselIsRefused) {
    // Deleted in a step, B's record stays until the step ends: a dock then is refused.
    far_out({"A", "B"});
    vek2sim::Vessel &a = v("A"), &b = v("B");
    vek2sim::Error reason;
    bool tried = false, docked = true;
    pod("A").on_post_step = [&] {
        if (tried) return;
        tried = true;
        oapiDeleteVessel(b.handle, nullptr);
        docked = vek2sim::dock(sim.world, a, 0, b, 0, reason);
    };
    sim.world.step(0.05);
    EXPECT_FALSE(docked);
    EXPECT_EQ(reason.text(), "B is deleted");
}

TEST_F(Docking, UndockFreesBothPortsAndTellsBothVessels) {
    far_out({"A", "B"});
    ASSERT_TRUE(dock("A", 0, "B", 1));
    EXPECT_TRUE(undock(sim.world, v("B"), 1));
    EXPECT_EQ(log_lines("undocked"), std::vector<std::string>{"undocked B 1 A 0"});
    EXPECT_EQ(pod("A").dock_events, (std::vector<std::string>{"0 B", "0 none"}));
    EXPECT_EQ(pod("B").dock_events, (std::vector<std::string>{"1 A", "1 none"}));
    EXPECT_EQ(pod("A").GetDockStatus(pod("A").GetDockHandle(0)), nullptr);
    EXPECT_EQ(pod("B").GetDockStatus(pod("B").GetDockHandle(1)), nullptr);
    EXPECT_FALSE(undock(sim.world, v("A"), 0));
    EXPECT_FALSE(undock(sim.world, v("A"), 7));
    EXPECT_EQ(log_lines("undocked").size(), 1u);
}

TEST_F(Docking, DeletedVesselUndocksFirst) {
    far_out({"A", "B"});
    ASSERT_TRUE(dock("A", 0, "B", 0));
    ASSERT_TRUE(sim.world.delete_vessel(v("B")));
    const std::vector<std::string>& log = sim.log.captured();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "undocked B 0 A 0");
    EXPECT_EQ(log.back(), "deleted B");
    EXPECT_EQ(pod("A").dock_events, (std::vector<std::string>{"0 B", "0 none"}));
    EXPECT_EQ(pod("A").GetDockStatus(pod("A").GetDockHandle(0)), nullptr);
}

// --- One body while docked -------------------------------------------------------------------

TEST_F(Docking, DockedVesselsUnderTheSameGravityKeepTheirOffset) {
    // 1 km above the Moon, at rest, A's y along global y: both fall with g = GM / r^2 = 1.62307
    // m/s^2 (r grows by 2 m to the set's centre of mass and shrinks 20 m in 5 s: 2.5e-5 of g), so
    // after 5 s both move at -8.1154 m/s along x, still (0, 4, 0) apart.
    ASSERT_TRUE(
        load("vessel A Pod\n  pos 1738400 0 0\n  vel 0 0 0\n  att 0 0 0\nend\n"
             "vessel B Pod\n  pos 1738400 50 0\n  vel 0 0 0\nend\n"))
        << error.text();
    ASSERT_TRUE(dock("A", 0, "B", 0));
    run(5.0, 0.001);
    const double g = MOON_GM / (1738400.0 * 1738400.0);
    EXPECT_NEAR(v("A").rvel.x, -g * 5, 1e-3);
    EXPECT_NEAR(v("B").rvel.x, -g * 5, 1e-3);
    expect_near(sub(v("B").rpos, v("A").rpos), _V(0, 4, 0), 1e-9, "offset");
}

TEST_F(Docking, ThrustOnOneAcceleratesBothByItOverTheirCombinedMass) {
    // 5 kN along A's y, through the set's centre of mass (2 m up A's y axis): no torque, and
    // 5000 N / 2000 kg = 2.5 m/s^2, 5 m/s in 2 s for both; a single pod would get twice that.
    far_out({"A", "B"});
    ASSERT_TRUE(dock("A", 0, "B", 0));
    sim.world.hold_thrust(v("A"), THGROUP_HOVER, 1.0);
    run(2.0, 0.01);
    const double gravity_dv = -MOON_GM / (2e8 * 2e8) * 2;
    expect_near(v("A").rvel, _V(gravity_dv, 5, 0), 1e-9, "A");
    expect_near(v("B").rvel, _V(gravity_dv, 5, 0), 1e-9, "B");
    expect_near(v("A").vrot, _V(0, 0, 0), 1e-15, "no turn");
    expect_near(offset_in("A", "B"), _V(0, 4, 0), 1e-6, "B still on A");
}

TEST_F(Docking, OffCentreThrustTurnsTheSetAboutItsCentreOfMass) {
    // The set's centre of mass is at (0, 2, 0) in A's frame; each pod is 2 m from it along y, and
    // B's turn of 180 degrees about z leaves its moments (2, 4, 8) m^2 as they are. Inertia about
    // the centre: 2 x 1000 x (2, 4, 8) + 2 x 1000 x (4, 0, 4) = (12000, 8000, 24000) kg m^2.
    // A's 100 N along z at (1, 0, 0) is at (1, -2, 0) from the centre: torque (1, -2, 0) x (0, 0,
    // 100) = (-200, -100, 0) N m, so the turn rate grows by (-1/60, -1/80, 0) rad/s^2 in A's frame,
    // and the opposite x and y in B's. Euler's equations couple the two turns into the third:
    // dwz/dt = (Ix - Iy) wx wy / Iz = (1/6) (t/60) (t/80), so wz = t^3 / (3 x 6 x 4800) =
    // 1.1574e-8 rad/s after 0.1 s, the same in B's frame (B is turned about z).
    far_out({"A", "B"});
    ASSERT_TRUE(dock("A", 0, "B", 0));
    pod("A").SetThrusterLevel(pod("A").turner, 1.0);
    run(0.1, 0.001);
    const double wz = 0.001 / (3 * 6 * 4800.0);
    expect_near(v("A").vrot, _V(-0.1 / 60, -0.1 / 80, wz), 1e-11, "A's turn rate");
    expect_near(v("B").vrot, _V(0.1 / 60, 0.1 / 80, wz), 1e-11, "B's turn rate");
    // At 2e8 m from the Moon's centre a position is good to 3e-8 m.
    expect_near(offset_in("A", "B"), _V(0, 4, 0), 1e-6, "the ports together");
}

TEST_F(Docking, LandedMemberHoldsTheSetUntilThrustBeatsTheSetsWeight) {
    // A stands at longitude 0, latitude 0 (its y along global x, origin 2 m above the ground);
    // B is moved on top. The set weighs 2000 kg x GM / (R + 2)^2 = 2000 x 1.62494 = 3250 N:
    // 2.5 kN would lift A alone (1625 N) but not the set, which the ground holds where it
    // stands; 5 kN lifts it at 2.5 - 1.625 = 0.875 m/s^2 once its gear has let go.
    ASSERT_TRUE(
        load("vessel A Pod\n  landed Moon 0 0 0\nend\nvessel B Pod\n  pos 200000000 0 0\n  vel 0 0 "
             "0\nend\n"))
        << error.text();
    ASSERT_TRUE(dock("A", 0, "B", 0));
    expect_near(v("B").rpos, _V(MOON_R + 6, 0, 0), 1e-6, "B on top");
    expect_near(v("B").rvel, _V(0, 0, 0), 0, "B at rest");
    sim.world.hold_thrust(v("A"), THGROUP_HOVER, 0.5);
    run(1.0, 0.05);
    EXPECT_EQ(v("A").status, vek2sim::LANDED);
    expect_near(v("B").rpos, _V(MOON_R + 6, 0, 0), 1e-6, "B held");
    expect_near(v("B").rvel, _V(0, 0, 0), 0, "B held");

    sim.world.hold_thrust(v("A"), THGROUP_HOVER, 1.0);
    run(1.0, 0.05);
    EXPECT_EQ(log_lines("liftoff").size(), 1u);
    EXPECT_FALSE(v("A").contact);
    EXPECT_NEAR(v("A").rvel.x, 0.875, 0.1);  // less the time its springs took to let go
    expect_near(v("B").rvel, v("A").rvel, 1e-6, "B rises with A");
    expect_near(offset_in("A", "B"), _V(0, 4, 0), 1e-6, "B on top");
}

TEST_F(Docking, FallingSetComesToRestWhenAMemberReachesTheGround) {
    // Over the north pole, A's y straight up, B on top: A comes to rest with its origin 2 m above
    // the ground, B 4 m above it.
    ASSERT_TRUE(
        load("vessel A Pod\n  pos 0 1737410 0\n  vel 0 -5 0\nend\n"
             "vessel B Pod\n  pos 0 1737510 0\n  vel 0 -5 0\nend\n"))
        << error.text();
    ASSERT_TRUE(dock("A", 0, "B", 0));
    run(10.0, 0.05);
    EXPECT_EQ(v("A").status, vek2sim::LANDED);
    EXPECT_EQ(log_lines("crash A").size(), 1u);  // 5 m/s and 8 m of fall: 7.1 m/s
    // The crash rocks the pair on its springs (its points do not stand even about A's centre),
    // and A's frictionless points may slip a little: it rests within a centimetre of the pole.
    const VECTOR3 a = vek2sim::relative_position(v("A"));
    EXPECT_NEAR(a.y, MOON_R + 2, 1e-4);
    EXPECT_LT(std::hypot(a.x, a.z), 0.01);
    expect_near(sub(v("B").rpos, a), _V(0, 4, 0), 1e-6, "B on top");
    expect_near(v("B").rvel, _V(0, 0, 0), 0, "B at rest");
}

TEST_F(Docking, UndockedVesselsFlyOnFromWhereTheyWereWithTheVelocityTheyHad) {
    // The set turns at 10 degrees per second about A's z: B's origin, (0, 4, 0) from A's, moves at
    // w x (0, 4, 0) = (-4 w, 0, 0) relative to A.
    ASSERT_TRUE(
        load("vessel A Pod\n  pos 200000000 0 0\n  vel 0 0 7\n  vrot 0 0 10\nend\n"
             "vessel B Pod\n  pos 200000000 100 0\n  vel 0 0 0\nend\n"))
        << error.text();
    ASSERT_TRUE(dock("A", 0, "B", 0));
    run(1.0, 0.01);
    const VECTOR3 a_pos = v("A").rpos, b_pos = v("B").rpos, a_vel = v("A").rvel,
                  b_vel = v("B").rvel;
    const double w = 10 * std::acos(-1.0) / 180;
    expect_near(mul(transpose(v("A").rot), sub(b_vel, a_vel)), _V(-4 * w, 0, 0), 1e-9,
                "B's velocity");
    ASSERT_TRUE(undock(sim.world, v("A"), 0));
    expect_near(v("A").rpos, a_pos, 0, "A stays");
    expect_near(v("B").rpos, b_pos, 0, "B stays");
    expect_near(v("B").rvel, b_vel, 0, "B's velocity kept");
    sim.world.step(0.01);
    // Apart, each moves by its own velocity (gravity adds 1.2e-4 m/s^2 x 0.01 s x 0.01 s).
    expect_near(v("B").rpos, vek2sim::add(b_pos, vek2sim::scale(b_vel, 0.01)), 1e-7, "B");
    expect_near(v("A").rpos, vek2sim::add(a_pos, vek2sim::scale(a_vel, 0.01)), 1e-7, "A");
}

// --- Scenarios -------------------------------------------------------------------------------

TEST_F(Docking, SavedAndLoadedThePairIsDockedTheSameWay) {
    ASSERT_TRUE(
        load("vessel A Pod\n  pos 200000000 0 0\n  vel 1 2 3\n  att 10 20 30\nend\n"
             "vessel B Pod\n  pos 0 0 0\nend\n"))
        << error.text();
    ASSERT_TRUE(dock("A", 0, "B", 1));
    const std::string saved = vek2sim::save_scenario(sim.world);
    const size_t b_block = saved.find("vessel B Pod");
    EXPECT_NE(saved.find("  dock 0 B 1\n"), std::string::npos) << saved;
    EXPECT_LT(saved.find("  dock 0 B 1\n"), b_block) << "in A's block only:\n" << saved;
    EXPECT_EQ(saved.find("  dock ", b_block), std::string::npos) << saved;

    vek2test::SimWorld again{vek2test::SimWorld::still_bodies()};
    again.add_class("Pod", "PodModule", pod_init, pod_exit, POD_CFG);
    vek2sim::Scenario scn;
    ASSERT_TRUE(vek2sim::parse_scenario("saved.scn", saved, scn, error) &&
                vek2sim::load_scenario(again.world, scn, error))
        << error.text() << "\n"
        << saved;
    vek2sim::Vessel &a = *again.world.find("A"), &b = *again.world.find("B");
    EXPECT_EQ(docked_at(again.world, a, 0), &b);
    EXPECT_EQ(docked_at(again.world, b, 1), &a);
    // The saved position has millimetres; B's place follows from A's.
    expect_near(b.rpos, v("B").rpos, 1e-3, "B");
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(b.rot.data[i], v("B").rot.data[i], 1e-8) << i;
    EXPECT_EQ(vek2sim::save_scenario(again.world).find("dock"), saved.find("dock"));
}

TEST_F(Docking, ScenarioDockLineInEitherBlockOrBothDocksOnce) {
    const char* const cases[] = {
        "vessel A Pod\n  dock 0 B 0\nend\nvessel B Pod\nend\n",
        "vessel A Pod\nend\nvessel B Pod\n  DOCK 0 A 0\nend\n",
        "vessel A Pod\n  dock 0 B 0\nend\nvessel B Pod\n  dock 0 A 0\nend\n",
    };
    for (const char* text : cases) {
        vek2test::SimWorld w;
        w.add_class("Pod", "PodModule", pod_init, pod_exit, POD_CFG);
        vek2sim::Scenario scn;
        ASSERT_TRUE(vek2sim::parse_scenario("d.scn", text, scn, error) &&
                    vek2sim::load_scenario(w.world, scn, error))
            << text << error.text();
        EXPECT_EQ(docked_at(w.world, *w.world.find("A"), 0), w.world.find("B")) << text;
        int docked = 0;
        for (const std::string& l : w.log.captured()) docked += l.rfind("docked ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(docked, 1) << text;
    }
}

TEST_F(Docking, BadScenarioDockLineNamesItsLine) {
    struct Case {
        const char* text;
        int line;
        const char* message;  // the start of what is wrong
    };
    const Case cases[] = {
        {"vessel A Pod\n  dock 0 Ghost 0\nend\n", 2,
         "no vessel \"Ghost\" in the scenario to dock to"},
        {"vessel A Pod\n  dock 0 B\nend\nvessel B Pod\nend\n", 2,
         "\"dock\" needs a port, the vessel docked there and its port"},
        {"vessel A Pod\n  dock 0 B -1\nend\nvessel B Pod\nend\n", 2, "\"dock\" needs a port"},
        {"vessel A Pod\n  dock 7 B 0\nend\nvessel B Pod\nend\n", 2,
         "the vessel has no port 7 (it has 2)"},
        {"vessel A Pod\n  dock 0 B 9\nend\nvessel B Pod\nend\n", 2, "B has no port 9 (it has 2)"},
        {"vessel A Pod\n  dock 0 A 1\nend\n", 2, "A cannot dock to itself"},
        {"vessel A Pod\n  dock 0 B 0\nend\nvessel B Pod\nend\nvessel C Pod\n  dock 1 B 0\nend\n", 7,
         "port 0 of B is in use (docked to A)"},
    };
    for (const Case& c : cases) {
        vek2test::SimWorld w;
        w.add_class("Pod", "PodModule", pod_init, pod_exit, POD_CFG);
        vek2sim::Scenario scn;
        ASSERT_TRUE(vek2sim::parse_scenario("d.scn", c.text, scn, error)) << error.text();
        EXPECT_FALSE(vek2sim::load_scenario(w.world, scn, error)) << c.text;
        EXPECT_EQ(error.text().rfind("d.scn:" + std::to_string(c.line) + ": " + c.message, 0), 0u)
            << c.text << error.text();
    }
}

// 4294967296 is 2^32: a 32-bit port number would hold it as port 0 and dock the pair there.
TEST_F(Docking, ADockLinePortBeyondAnyPortNumberIsRefusedRatherThanCutToPortZero) {
    vek2test::SimWorld w;
    w.add_class("Pod", "PodModule", pod_init, pod_exit, POD_CFG);
    vek2sim::Scenario scn;
    ASSERT_TRUE(vek2sim::parse_scenario(
        "d.scn", "vessel A Pod\n  dock 0 B 4294967296\nend\nvessel B Pod\nend\n", scn, error))
        << error.text();
    EXPECT_FALSE(vek2sim::load_scenario(w.world, scn, error));
    EXPECT_EQ(
        error.text(),
        "d.scn:2: \"dock\" needs a port, the vessel docked there and its port (ports 0, 1, ...)");
}

// --- Scripts and inspect ---------------------------------------------------------------------

class DockingScript : public Docking {
protected:
    DockingScript() { far_out({"A", "B", "C"}); }
    // Runs a script; the number of failed expectations, -1 when it stopped (with `error`).
    int script(const std::string& text) {
        vek2sim::Script s;
        EXPECT_TRUE(vek2sim::parse_script("d.script", text, s, error)) << error.text();
        vek2sim::RunSettings settings;
        settings.start_folder = sim.folder.path();
        return vek2sim::run_script(sim.world, s, settings, error);
    }
};

TEST_F(DockingScript, DockAndUndockInAnyLetterCase) {
    ASSERT_EQ(script("DOCK A 0 B 1\nexpect saved A dock 0 B 1\nstep\nUnDock B 1\n"), 0)
        << error.text();
    EXPECT_EQ(log_lines("docked"), std::vector<std::string>{"docked A 0 B 1"});
    EXPECT_EQ(log_lines("undocked"), std::vector<std::string>{"undocked B 1 A 0"});
}

TEST_F(DockingScript, CommandsThatCannotBeCarriedOutFailAtTheirLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"dock A 0 B 0\ndock C 0 B 0\n",
         "d.script:2: cannot dock: port 0 of B is in use (docked to A)"},
        {"dock Ghost 0 B 0\n", "d.script:1: no vessel \"Ghost\" to dock"},
        {"dock A 0 Ghost 0\n", "d.script:1: no vessel \"Ghost\" to dock to A"},
        {"undock C 1\n", "d.script:1: nothing is docked at port 1 of C"},
        {"undock C 2\n", "d.script:1: C has no port 2 (it has 2)"},
        {"undock Ghost 0\n", "d.script:1: no vessel \"Ghost\" to undock"},
        {"dock A 1 C 0\nplace C A 0 0 10\n",
         "d.script:2: cannot place C by A, which is docked with it"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(script(c.script), 1) << c.script;
        EXPECT_EQ(error.text(), c.message);
        for (const char* name : {"A", "B", "C"})
            for (UINT port = 0; port < 2; ++port) undock(sim.world, v(name), port);
    }
}

TEST_F(DockingScript, PlacingADockedVesselBringsTheVesselsDockedToIt) {
    ASSERT_EQ(script("dock A 0 B 1\nplace A C 0 0 10\n"), 0) << error.text();
    expect_near(offset_in("C", "A"), _V(0, 0, 10), 1e-6, "A");
    expect_near(offset_in("A", "B"), _V(0, 4, 0), 1e-6, "B on A");
}

TEST_F(DockingScript, MalformedCommandsNameTheirLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"dock A 0 B\n",
         "d.script:1: \"dock\" needs a vessel, its port, the vessel to dock there and its port"},
        {"dock A x B 0\n", "d.script:1: \"dock\" port \"x\" is not a port number (0, 1, ...)"},
        {"dock A 0 B -1\n", "d.script:1: \"dock\" port \"-1\" is not a port number (0, 1, ...)"},
        {"undock A\n", "d.script:1: \"undock\" needs a vessel and its port"},
        {"undock A 0 B\n", "d.script:1: \"undock\" needs a vessel and its port"},
        {"undock A 1.5\n", "d.script:1: \"undock\" port \"1.5\" is not a port number (0, 1, ...)"},
        {"dock A 0 A 1\n", "d.script:1: \"dock\" cannot dock A to itself"},
    };
    for (const Case& c : cases) {
        vek2sim::Script s;
        EXPECT_FALSE(vek2sim::parse_script("d.script", c.script, s, error)) << c.script;
        EXPECT_EQ(error.text(), c.message);
    }
}

TEST_F(Docking, InspectListsThePortsAndWhatIsDockedThere) {
    far_out({"A", "B"});
    ASSERT_TRUE(dock("A", 1, "B", 0));
    vek2test::Json j;
    size_t at = 0;
    const std::string text = vek2sim::describe_vessel(v("A"));
    ASSERT_TRUE(vek2test::JsonReader::parse(text, j, at)) << text;
    const vek2test::Json& docks = j["docks"];
    ASSERT_EQ(docks.size(), 2u) << text;
    EXPECT_EQ(docks[0]["pos"][1].number, 2);
    EXPECT_EQ(docks[0]["dir"][1].number, 1);
    EXPECT_EQ(docks[0]["rot"][2].number, 1);
    EXPECT_EQ(docks[0]["docked"].kind, vek2test::Json::NUL);
    EXPECT_EQ(docks[1]["dir"][1].number, -1);
    EXPECT_EQ(docks[1]["docked"].text, "B");
}

}  // namespace
