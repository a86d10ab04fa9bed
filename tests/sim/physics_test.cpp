// The simulator's flight physics against closed forms: free fall, the rocket equation, torque,
// lift-off and touchdown; and the propellant lines of a scenario.
#include "sim/core/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/sdk.h"
#include "sim/core/bodies.h"
#include "sim/core/constants.h"
#include "sim/core/text.h"
#include "sim/core/vecmath.h"
#include "sim/formats/scenario.h"
#include "support/sim_world.h"

namespace {

// A test rocket: 1,000 kg empty with a 500 kg tank, a 20 kN engine along +y at its origin
// (specific impulse 1,000 m/s), and a 100 N thruster at (1, 0, 0) pushing along +z.
class Rocket final : public VESSEL2 {
public:
    Rocket(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(1000);
        SetPMI(_V(2, 4, 8));
        SetTouchdownPoints(_V(0, -2, 1), _V(-1, -2, -1), _V(1, -2, -1));
        PROPELLANT_HANDLE tank = CreatePropellantResource(500);
        engine = CreateThruster(_V(0, 0, 0), _V(0, 1, 0), 20000, tank, 1000);
        CreateThrusterGroup(&engine, 1, THGROUP_HOVER);
        turner = CreateThruster(_V(1, 0, 0), _V(0, 0, 1), 100, tank, 1000);
    }
    THRUSTER_HANDLE engine = nullptr, turner = nullptr;
};

VESSEL* rocket_init(OBJHANDLE h, int fm) {
    return new Rocket(h, fm);
}
void rocket_exit(VESSEL* v) {
    delete static_cast<Rocket*>(v);
}

// The Rocket R of the scenario lines `block`, loaded into `w`, which serves the class.
vek2sim::Vessel& load_rocket(vek2test::SimWorld& w, const std::string& block) {
    vek2sim::Scenario scn;
    vek2sim::Error error;
    EXPECT_TRUE(
        vek2sim::parse_scenario("p.scn", "vessel R Rocket\n" + block + "end\n", scn, error) &&
        vek2sim::load_scenario(w.world, scn, error))
        << error.text();
    return *w.world.find("R");
}

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() { sim.add_class("Rocket", "RocketModule", rocket_init, rocket_exit); }

    vek2sim::Vessel& load(const std::string& block) { return load_rocket(sim, block); }
    Rocket& rocket() { return *static_cast<Rocket*>(sim.world.find("R")->iface); }
    void run(double seconds, double dt) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i) sim.world.step(dt);
    }

    vek2test::SimWorld sim{vek2test::SimWorld::still_bodies()};
    const double moon_r = 1737.4e3, moon_gm = 4.9048695e12;
};

TEST_F(PhysicsTest, FreeFallFollowsTheBodysGravity) {
    // 1 km above the Moon, at rest: after 1 s, v = -g t with g = GM / r^2 = 1.6230 m/s^2 (r hardly
    // changes: it drops by g t^2 / 2 = 0.8 m).
    vek2sim::Vessel& v = load("  pos 1738400 0 0\n  vel 0 0 0\n");
    run(1.0, 0.001);
    const double g = moon_gm / (1738400.0 * 1738400.0);
    EXPECT_NEAR(v.rvel.x, -g, 1e-5);
    EXPECT_NEAR(v.rpos.x, 1738400.0 - g / 2, 2e-3);
    EXPECT_NEAR(v.rvel.y, 0, 1e-12);
}

TEST_F(PhysicsTest, ThrustFollowsTheRocketEquationAndBurnsPropellant) {
    // Far out (gravity 1e-4 m/s^2 at 2e8 m): 20 kN at 1,000 m/s burn 20 kg/s. In 5 s the mass
    // goes from 1,500 to 1,400 kg: dv = 1000 ln(1500 / 1400) = 68.993 m/s along the vessel's
    // +y, which is global +y at attitude 0.
    vek2sim::Vessel& v = load("  pos 200000000 0 0\n  vel 0 0 0\n  att 0 0 0\n");
    sim.world.hold_thrust(v, THGROUP_HOVER, 1.0);
    run(5.0, 0.001);
    EXPECT_NEAR(v.def.propellants[0].mass, 400.0, 1e-6);
    EXPECT_NEAR(v.rvel.y, 1000 * std::log(1500.0 / 1400.0), 0.02);
    EXPECT_NEAR(v.rvel.x, -moon_gm / (2e8 * 2e8) * 5, 1e-6);
}

// A burn to the end of the tank follows the rocket equation whatever the step: 100 kN at an
// exhaust velocity of 3,000 m/s on 1 t dry and 9 t of propellant burns 33.3 kg/s for 270 s, and
// dv = 3000 ln(10,000 / 1,000) = 6,907.755 m/s. A step of 7 s ends the burn 4 s into the 39th
// step, which gets the thrust of what the tank still held. Far out the Moon's pull changes the
// velocity along the thrust by under 1e-3 m/s in the 280 s flown.
TEST_F(PhysicsTest, ABurnToTheEndOfTheTankGainsTheRocketEquationsSpeedAtAnyStep) {
    for (const double dt : {0.05, 1.0, 7.0, 10.0}) {
        SCOPED_TRACE(dt);
        vek2test::SimWorld world{vek2test::SimWorld::still_bodies()};
        world.add_class("Rocket", "RocketModule", rocket_init, rocket_exit);
        vek2sim::Scenario scn;
        vek2sim::Error error;
        ASSERT_TRUE(
            vek2sim::parse_scenario(
                "b.scn", "vessel R Rocket\n  pos 200000000 0 0\n  att 0 0 0\nend\n", scn, error) &&
            vek2sim::load_scenario(world.world, scn, error))
            << error.text();
        vek2sim::Vessel& v = *world.world.find("R");
        v.def.thruster_max0[0] = 100000;
        v.def.mutable_thruster(0).isp0 = 3000;
        v.def.propellants[0].max_mass = v.def.propellants[0].mass = 9000;
        world.world.hold_thrust(v, THGROUP_HOVER, 1.0);
        for (int i = 0; i < static_cast<int>(std::lround(280 / dt)); ++i) world.world.step(dt);
        EXPECT_EQ(v.def.propellants[0].mass, 0.0);
        EXPECT_NEAR(v.rvel.y, 3000 * std::log(10.0), 1e-3);
    }
}

// A gram fired for a whole step gives a gram's impulse: 1000 m/s x 0.001 kg = 1 N s on 1,000 kg,
// dv = 1000 ln(1000.001 / 1000) = 1.0e-3 m/s, where a full second of the 20 kN engine would
// give 20 m/s.
TEST_F(PhysicsTest, TheLastGramOfATankGivesItsOwnImpulseAndNoMore) {
    vek2sim::Vessel& v = load("  pos 200000000 0 0\n  vel 0 0 0\n  att 0 0 0\n");
    v.def.propellants[0].mass = 0.001;
    sim.world.hold_thrust(v, THGROUP_HOVER, 1.0);
    sim.world.step(1.0);
    EXPECT_EQ(v.def.propellants[0].mass, 0.0);
    EXPECT_NEAR(v.rvel.y, 1000 * std::log1p(0.001 / 1000), 1e-9);
}

TEST_F(PhysicsTest, ThrusterWithoutMaximumOrPropellantGivesNoThrust) {
    vek2sim::Vessel& v = load("  pos 200000000 0 0\n  vel 0 0 0\n");
    rocket().SetThrusterLevel(rocket().engine, 1.0);
    rocket().SetThrusterMax0(rocket().engine, 0.0);
    sim.world.step(1.0);
    EXPECT_EQ(v.force.y, 0.0);
    EXPECT_EQ(v.def.propellants[0].mass, 500.0);

    vek2sim::Vessel& w = v;
    rocket().SetThrusterMax0(rocket().engine, 20000);
    w.def.propellants[0].mass = 0;
    sim.world.step(1.0);
    EXPECT_EQ(w.force.y, 0.0);
}

// The physics keeps a vessel's thrust from step to step: every way of changing it shows in the
// next step's force, at level x maximum (the 20 kN engine along +y).
TEST_F(PhysicsTest, TheThrustOfAStepFollowsEveryChangeOfLevelAndMaximum) {
    vek2sim::Vessel& v = load("  pos 200000000 0 0\n  vel 0 0 0\n");
    Rocket& r = rocket();
    const struct {
        const char* change;
        void (*apply)(Rocket&, vek2sim::World&, vek2sim::Vessel&);
        double force;  // N
    } changes[] = {
        {"a level",
         [](Rocket& r, vek2sim::World&, vek2sim::Vessel&) { r.SetThrusterLevel(r.engine, 0.5); },
         10000},
        {"the maximum",
         [](Rocket& r, vek2sim::World&, vek2sim::Vessel&) { r.SetThrusterMax0(r.engine, 30000); },
         15000},
        {"the same maximum again",
         [](Rocket& r, vek2sim::World&, vek2sim::Vessel&) { r.SetThrusterMax0(r.engine, 30000); },
         15000},
        {"the group's level",
         [](Rocket& r, vek2sim::World&, vek2sim::Vessel&) {
             r.SetThrusterGroupLevel(THGROUP_HOVER, 0.25);
         },
         7500},
        // The user's hold wins over a module that sets the level back, every step.
        {"a hold the module undoes",
         [](Rocket& r, vek2sim::World& w, vek2sim::Vessel& v) {
             w.hold_thrust(v, THGROUP_HOVER, 1.0);
             r.SetThrusterLevel(r.engine, 0.0);
         },
         30000},
        {"the hold let go",
         [](Rocket&, vek2sim::World& w, vek2sim::Vessel& v) {
             w.hold_thrust(v, THGROUP_HOVER, 0.0);
         },
         0},
        {"a level without a hold",
         [](Rocket& r, vek2sim::World&, vek2sim::Vessel&) { r.SetThrusterLevel(r.engine, 0.75); },
         22500},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.apply(r, sim.world, v);
        sim.world.step(0.1);
        EXPECT_DOUBLE_EQ(v.force.y, c.force);
        // And again with nothing changed.
        sim.world.step(0.1);
        EXPECT_DOUBLE_EQ(v.force.y, c.force);
    }
}

// A module may set another vessel's thruster through its handle: the thrust of the vessel whose
// thruster it is follows.
TEST_F(PhysicsTest, AThrusterSetThroughAnotherVesselsHandleChangesItsOwnersThrust) {
    vek2sim::Vessel& v = load("  pos 200000000 0 0\n  vel 0 0 0\n");
    vek2sim::Scenario scn;
    vek2sim::Error error;
    ASSERT_TRUE(vek2sim::parse_scenario("q.scn", "vessel Q Rocket\n  pos 200001000 0 0\nend\n", scn,
                                        error) &&
                vek2sim::load_scenario(sim.world, scn, error))
        << error.text();
    sim.world.step(0.1);
    EXPECT_EQ(v.force.y, 0.0);
    Rocket& other = *static_cast<Rocket*>(sim.world.find("Q")->iface);
    other.SetThrusterLevel(rocket().engine, 1.0);
    sim.world.step(0.1);
    EXPECT_DOUBLE_EQ(v.force.y, 20000);
    EXPECT_EQ(sim.world.find("Q")->force.y, 0.0);
}

TEST_F(PhysicsTest, OffCentreThrustTurnsTheVessel) {
    // 100 N along +z at (1, 0, 0): torque r x F = (0, -100, 0) N m; the moment of inertia about
    // y is 1,500 kg x 4 m^2, so the yaw rate grows by -100 / 6000 rad/s^2. The burn of 0.1 kg/s
    // changes the mass by 0.01 % in a second, within the tolerance.
    vek2sim::Vessel& v = load("  pos 200000000 0 0\n  vel 0 0 0\n");
    rocket().SetThrusterLevel(rocket().turner, 1.0);
    run(1.0, 0.01);
    EXPECT_NEAR(v.torque.y, -100.0, 1e-12);
    EXPECT_NEAR(v.vrot.y, -100.0 / 6000.0, 1e-5);
    EXPECT_EQ(v.vrot.x, 0.0);
}

TEST_F(PhysicsTest, CircularOrbitKeepsItsRadiusAndPeriod) {
    // 100 km above the Moon: r = 1837.4 km, v = sqrt(GM / r) = 1633.85 m/s, T = 2 pi sqrt(r^3 / GM)
    // = 7065.7 s. Velocity Verlet at w dt = 2 pi / N rad per step swings the radius by about
    // r (w dt)^2 (0.2 m at N = 7000; a first-order step would swing by r w dt / 2 = 800 m) and
    // errs in phase by O((w dt)^2) per radian turned: under r (w dt)^2 = 1.5 m per radian, 28 m
    // over three turns. Halving the step quarters the phase error.
    const double r = moon_r + 100e3, speed = std::sqrt(moon_gm / r);
    const double period = 2 * std::acos(-1.0) * std::sqrt(r * r * r / moon_gm);
    double lag[2] = {};
    for (int n : {7000, 14000}) {
        vek2test::SimWorld fresh{vek2test::SimWorld::still_bodies()};
        fresh.add_class("Rocket", "RocketModule", rocket_init, rocket_exit);
        vek2sim::Scenario scn;
        vek2sim::Error error;
        ASSERT_TRUE(vek2sim::parse_scenario("o.scn",
                                            "vessel R Rocket\n  pos " + std::to_string(r) +
                                                " 0 0\n  vel 0 0 " + std::to_string(speed) +
                                                "\nend\n",
                                            scn, error) &&
                    vek2sim::load_scenario(fresh.world, scn, error));
        const vek2sim::Vessel& v = *fresh.world.find("R");
        double lowest = r, highest = r;
        for (int i = 0; i < 3 * n; ++i) {
            fresh.world.step(period / n);
            lowest = std::min(lowest, vek2sim::length(v.rpos));
            highest = std::max(highest, vek2sim::length(v.rpos));
        }
        EXPECT_GT(lowest, r - 1.0) << n;
        EXPECT_LT(highest, r + 1.0) << n;
        EXPECT_NEAR(vek2sim::length(v.rvel), speed, 1e-3) << n;
        lag[n == 7000 ? 0 : 1] = std::atan2(v.rpos.z, v.rpos.x) * r;  // metres along the orbit
    }
    EXPECT_LT(std::fabs(lag[0]), 28.0);
    EXPECT_NEAR(lag[0] / lag[1], 4.0, 0.2);
}

TEST_F(PhysicsTest, FreeSpinKeepsItsAngularMomentumAndEnergy) {
    // No torque: the angular momentum R (I w) in the global frame and the energy sum I w^2 / 2
    // stay as they were while w itself wobbles (the moments 2, 4, 8 m^2 per kg differ). The
    // midpoint step errs by O(dt^2): at dt = 0.01 s over 100 s well under 1e-5 of either.
    vek2sim::Vessel& v = load("  pos 200000000 0 0\n  vel 0 0 0\n");
    v.vrot = _V(0.1, 0.05, 0.5);  // rad/s
    const VECTOR3 inertia = _V(1500 * 2.0, 1500 * 4.0, 1500 * 8.0);
    auto momentum = [&] {
        return vek2sim::mul(v.rot,
                            _V(inertia.x * v.vrot.x, inertia.y * v.vrot.y, inertia.z * v.vrot.z));
    };
    auto energy = [&] {
        return (inertia.x * v.vrot.x * v.vrot.x + inertia.y * v.vrot.y * v.vrot.y +
                inertia.z * v.vrot.z * v.vrot.z) /
               2;
    };
    const VECTOR3 h0 = momentum();
    const double e0 = energy();
    run(100.0, 0.01);
    const VECTOR3 h = momentum();
    EXPECT_GT(std::fabs(v.vrot.x - 0.1), 0.01);  // the spin axis moved in the vessel
    EXPECT_NEAR(h.x, h0.x, 1e-5 * vek2sim::length(h0));
    EXPECT_NEAR(h.y, h0.y, 1e-5 * vek2sim::length(h0));
    EXPECT_NEAR(h.z, h0.z, 1e-5 * vek2sim::length(h0));
    EXPECT_NEAR(energy(), e0, 1e-5 * e0);
}

TEST_F(PhysicsTest, AirSlowsATurningVessel) {
    // In a circular orbit 8.5 km above the Earth, where the air has the density rho of the
    // Earth's air there (the standard atmosphere's 0.4957 kg/m^3): a vessel of size 2 m with
    // rotational drag 1 about y turning at 1 rad/s feels -rho w^2 size^5 / 2 = -16 rho N m against
    // I = 6000 kg m^2, so w(t) = w0 / (1 + c w0 t / I) with c = 16 rho: about 0.99867 after 1 s.
    const double r = 6371.0e3 + 8500, speed = std::sqrt(3.986004418e14 / r);
    vek2sim::Vessel& v = load("  body Earth\n  pos " + std::to_string(r) + " 0 0\n  vel 0 0 " +
                              std::to_string(speed) + "\n");
    v.vrot = _V(0, 1, 0);
    v.def.size = 2;
    v.def.rot_drag = _V(0, 1, 0);
    run(1.0, 0.01);
    const double c = 0.5 * vek2sim::air_density(*v.body, 8500) * 32;
    EXPECT_NEAR(v.vrot.y, 1 / (1 + c / 6000), 1e-7);
}

// A thin wing: c_l = 2 pi aoa, c_m = -0.1, c_d = 0.01, whatever the Mach and Reynolds numbers.
void thin_wing(VESSEL*, double aoa, double, double, void*, double* cl, double* cm, double* cd) {
    *cl = 2 * std::acos(-1.0) * aoa;
    *cm = -0.1;
    *cd = 0.01;
}

TEST_F(PhysicsTest, AirDragsOnTheHullAndAWingLiftsByItsCoefficients) {
    // Over the Earth's pole, 8,500 m up, where the air's density is rho (the atmosphere's own
    // tests check its figures) and the ground does not move: at 200 m/s through the air the
    // dynamic pressure is q = rho v^2 / 2. Attitude 0: the vessel's axes are the global ones.
    const vek2sim::Body& earth = *sim.world.bodies().named("Earth");
    const double pole = earth.equatorial_radius > 0
                            ? earth.equatorial_radius * (1 - earth.flattening)
                            : earth.radius;
    const double r = pole + 8500, rho = vek2sim::air_density(earth, 8500);
    const double q = 0.5 * rho * 200 * 200;
    vek2sim::Vessel& v = load("  body Earth\n  pos 0 " + std::to_string(r) + " 0\n  vel 0 0 200\n");
    v.rot = vek2sim::identity_matrix();
    v.def.cw[0] = 0.5;
    v.def.cross_sections = _V(30, 40, 20);
    VECTOR3 force{}, torque{};
    vek2sim::add_air_loads(v, force, torque);
    EXPECT_NEAR(force.z, -q * 0.5 * 20, 1e-6 * q);  // against the flow
    EXPECT_NEAR(force.x, 0, 1e-9);
    EXPECT_NEAR(force.y, 0, 1e-9);

    // A body with the same drag every way (a sphere: cw 1, area 10 along each axis) gets all
    // of it against the flow whichever way the flow comes: q x 10 for a flow along (1, 1, 1).
    v.def.cw[0] = v.def.cw[1] = v.def.cw[2] = v.def.cw[3] = 1;
    v.def.cross_sections = _V(10, 10, 10);
    const double s3 = 200 / std::sqrt(3.0);
    v.rvel = _V(s3, s3, s3);
    force = torque = _V(0, 0, 0);
    vek2sim::add_air_loads(v, force, torque);
    for (double f : {force.x, force.y, force.z}) EXPECT_NEAR(f, -q * 10 / std::sqrt(3.0), 1e-6 * q);
    v.def.cw[1] = v.def.cw[2] = v.def.cw[3] = 0;
    v.def.cross_sections = _V(30, 40, 20);

    // A 10 m^2 wing of chord 2 m at (0, 0, -5), the flow 5 degrees from below: c_l = 2 pi x 5
    // degrees = 0.5483. Lift L = q S c_l at right angles to the flow, (0, cos a, sin a); drag
    // D = q S c_d along it, (0, sin a, -cos a); the moment q S chord c_m turns the nose down
    // (+x), and the force at 5 m behind the origin adds 5 F_y about x.
    v.def.cw[0] = 0;
    const double a = 5 * std::acos(-1.0) / 180;
    v.rvel = _V(0, -200 * std::sin(a), 200 * std::cos(a));
    vek2sim::Airfoil wing;
    wing.align = LIFT_VERTICAL;
    wing.ref = _V(0, 0, -5);
    wing.cf = thin_wing;
    wing.chord = 2;
    wing.area = 10;
    v.def.airfoils.push_back(wing);
    force = torque = _V(0, 0, 0);
    vek2sim::add_air_loads(v, force, torque);
    const double lift = q * 10 * 2 * std::acos(-1.0) * a, drag = q * 10 * 0.01;
    const double fy = lift * std::cos(a) + drag * std::sin(a),
                 fz = lift * std::sin(a) - drag * std::cos(a);
    EXPECT_NEAR(force.y, fy, 1e-6 * q);
    EXPECT_NEAR(force.z, fz, 1e-6 * q);
    EXPECT_NEAR(torque.x, q * 10 * 2 * 0.1 + 5 * fy, 1e-6 * q);

    // An elevator of 2 m^2, dcl 1.5, 10 m behind, deflected 0.5: q x 2 x 1.5 x 0.5 up at the
    // tail, which turns the nose down by 10 m times that.
    v.def.airfoils.clear();
    vek2sim::ControlSurface elevator;
    elevator.area = 2;
    elevator.dcl = 1.5;
    elevator.ref = _V(0, 0, -10);
    elevator.level = 0.5;
    v.def.control_surfaces.push_back(elevator);
    v.rvel = _V(0, 0, 200);
    force = torque = _V(0, 0, 0);
    vek2sim::add_air_loads(v, force, torque);
    EXPECT_NEAR(force.y, q * 1.5, 1e-6 * q);
    EXPECT_NEAR(torque.x, 10 * q * 1.5, 1e-6 * q);

    // No air on the Moon.
    v.body = sim.world.bodies().named("Moon");
    v.rpos = _V(moon_r + 1000, 0, 0);
    force = torque = _V(0, 0, 0);
    vek2sim::add_air_loads(v, force, torque);
    EXPECT_EQ(force.y, 0.0);
}

TEST_F(PhysicsTest, LandedVesselLiftsOffOnlyWhenItsThrustBeatsItsWeight) {
    // 1,500 kg weigh 1500 x 1.6249 = 2437 N on the surface: 10 % of 20 kN (2 kN) is not enough,
    // 20 % (4 kN) is.
    vek2sim::Vessel& v = load("  landed Moon 0 0 0\n");
    sim.world.hold_thrust(v, THGROUP_HOVER, 0.1);
    run(1.0, 0.05);
    EXPECT_EQ(v.status, 1);
    sim.world.hold_thrust(v, THGROUP_HOVER, 0.2);
    run(1.0, 0.05);
    EXPECT_EQ(v.status, 0);
    EXPECT_GT(v.rvel.x, 0.0);  // the local vertical at longitude 0, latitude 0 is global +x
    EXPECT_GT(vek2sim::relative_position(v).x,
              moon_r + 2.0);  // origin 2 m above its touchdown points
    EXPECT_EQ(std::count(sim.log.captured().begin(), sim.log.captured().end(), "liftoff R"), 1);
}

TEST_F(PhysicsTest, TouchdownIsJudgedOnTheSpeedAtContactWhateverTheStep) {
    // Over the north pole, the gear (reaching GROUND_SINK below the points, 2 m under the origin)
    // h = 1 m above the ground, coming down at v: it meets the ground at sqrt(v^2 + 2 g h), g =
    // GM / R^2 = 1.62494 m/s^2 (over 1 m g changes by 1e-6 of itself), at the time t where
    // v t + g t^2 / 2 = h. Above 3 m/s a crash; the verdict, the speed and its time do not change
    // with the step.
    const double g = moon_gm / (moon_r * moon_r);
    struct Case {
        double speed;
        const char* event;
    };
    // 2.35 m/s meets the ground at 2.96, 2.42 at 3.02.
    const Case cases[] = {{2.0, "touchdown"}, {2.35, "touchdown"}, {2.42, "crash"}, {6.0, "crash"}};
    for (const Case& c : cases) {
        const double at = std::sqrt(c.speed * c.speed + 2 * g * 1.0);
        const double t = (at - c.speed) / g;
        for (double dt : {0.01, 0.05, 0.5}) {
            SCOPED_TRACE(testing::Message() << c.speed << " m/s, dt " << dt);
            vek2test::SimWorld fresh{vek2test::SimWorld::still_bodies()};
            fresh.add_class("Rocket", "RocketModule", rocket_init, rocket_exit);
            vek2sim::Scenario scn;
            vek2sim::Error error;
            const std::string block = "vessel R Rocket\n  pos 0 " +
                                      std::to_string(moon_r + 3 + vek2sim::GROUND_SINK) +
                                      " 0\n  vel 0 -" + std::to_string(c.speed) + " 0\nend\n";
            ASSERT_TRUE(vek2sim::parse_scenario("t.scn", block, scn, error) &&
                        vek2sim::load_scenario(fresh.world, scn, error));
            for (int i = 0; i < static_cast<int>(std::lround(2 / dt)); ++i) fresh.world.step(dt);
            const auto& lines = fresh.log.captured();
            const std::string want = std::string(c.event) + " R " + vek2sim::format("%.2f", at);
            ASSERT_EQ(std::count(lines.begin(), lines.end(), want), 1)
                << want << "\n"
                << ::testing::PrintToString(fresh.log.captured_lines());
            const size_t k =
                static_cast<size_t>(std::find(lines.begin(), lines.end(), want) - lines.begin());
            EXPECT_NEAR(std::stod(fresh.log.captured_lines()[k]), t, 1.5e-3);
        }
    }
}

TEST_F(PhysicsTest, LandedVesselStandsOnItsThreePointsUnmovedForAnHour) {
    // Points tilted in the vessel frame (the front one 1 m higher): the vessel leans so that all
    // three touch the level ground, and an hour of steps moves nothing.
    vek2sim::Vessel& v = load("  landed Moon 10 20 30\n");
    v.def.touchdown[0] = _V(0, -2, 1);
    v.def.touchdown[1] = _V(-1, -3, -1);
    v.def.touchdown[2] = _V(1, -3, -1);
    const VECTOR3 start = vek2sim::relative_position(v);
    const MATRIX3 turn = vek2sim::global_rotation(v);
    for (const VECTOR3& p : v.def.touchdown) {
        // On the plane tangent to the ground: a point d metres aside lies d^2 / 2R (under 1e-6 m)
        // above the sphere.
        EXPECT_NEAR(vek2sim::length(vek2sim::add(start, vek2sim::mul(turn, p))), moon_r, 1e-5);
    }
    run(3600.0, 0.1);
    EXPECT_EQ(v.status, 1);
    const VECTOR3 end = vek2sim::relative_position(v);
    EXPECT_NEAR(vek2sim::length(vek2sim::sub(end, start)), 0, 1e-9);
    const MATRIX3 now = vek2sim::global_rotation(v);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(now.data[k], turn.data[k], 1e-12);
}

TEST_F(PhysicsTest, FallingVesselComesToRestOnTheGround) {
    vek2sim::Vessel& v = load("  pos 0 1737410 0\n  vel 0 -5 0\n");
    run(10.0, 0.05);
    EXPECT_EQ(v.status, 1);
    EXPECT_NEAR(v.latitude, std::acos(-1.0) / 2, 1e-9);  // the north pole
    EXPECT_NEAR(vek2sim::relative_position(v).y, moon_r + 2.0, 1e-6);

    // Put up in the air from outside the motion (as a module's status or a place would), it
    // did not lift off: the log says nothing of it.
    v.status = vek2sim::FLYING;
    v.rpos = _V(0, moon_r + 100, 0);
    v.rvel = v.vrot = _V(0, 0, 0);
    v.rot = vek2sim::identity_matrix();
    const size_t lines = sim.log.captured().size();
    sim.world.step(0.05);
    EXPECT_EQ(sim.log.captured().size(), lines) << sim.log.captured().back();
}

TEST_F(PhysicsTest, SavedInFlightAndLoadedTheVesselGoesOnOnTheSamePath) {
    // Saved after 5 s and loaded into a new world, the vessel flies 20 s more beside the one that
    // flew on. The lines round the position to 0.5 mm, the velocity to 0.05 mm/s (1 mm over
    // 20 s), the angles to 5e-7 degrees and the turn rates to 5e-7 degrees per second.
    vek2sim::Vessel& v =
        load("  pos 1738400 100 -50\n  vel 10 0 20\n  att 10 20 30\n  vrot 1 2 3\n  prop 0 321\n");
    run(5.0, 0.01);
    const std::string saved = vek2sim::save_scenario(sim.world);
    vek2test::SimWorld again{vek2test::SimWorld::still_bodies()};
    again.add_class("Rocket", "RocketModule", rocket_init, rocket_exit);
    vek2sim::Scenario scn;
    vek2sim::Error error;
    ASSERT_TRUE(vek2sim::parse_scenario("saved.scn", saved, scn, error) &&
                vek2sim::load_scenario(again.world, scn, error))
        << error.text() << "\n"
        << saved;
    vek2sim::Vessel& w = *again.world.find("R");
    run(20.0, 0.01);
    for (int i = 0; i < 2000; ++i) again.world.step(0.01);
    ASSERT_EQ(w.status, 0);
    EXPECT_LT(vek2sim::length(vek2sim::sub(w.rpos, v.rpos)), 3e-3);
    EXPECT_LT(vek2sim::length(vek2sim::sub(w.rvel, v.rvel)), 1e-4);
    EXPECT_LT(vek2sim::length(vek2sim::sub(w.vrot, v.vrot)), 1e-7);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(w.rot.data[k], v.rot.data[k], 1e-6);
    EXPECT_NEAR(w.def.propellants[0].mass, 321.0, 1e-9);
}

TEST(SavedTime, ASaveHoldsTheTimeSoTheGroundIsUnderTheVesselAsItWas) {
    // Over the turning Earth (a sidereal day of 86,164.0905 s: 15.04 degrees an hour), a vessel
    // hovering in place for an hour is saved and loaded again: the save's time turns the Earth
    // back to where it stood, so the vessel is over the same point of the ground, not 15 degrees
    // west of it.
    vek2test::SimWorld sim;
    sim.add_class("Rocket", "RocketModule", rocket_init, rocket_exit);
    vek2sim::Scenario scn;
    vek2sim::Error error;
    ASSERT_TRUE(vek2sim::parse_scenario(
                    "e.scn", "vessel R Rocket\n  flying Earth 30 0 1000000\nend\n", scn, error) &&
                vek2sim::load_scenario(sim.world, scn, error))
        << error.text();
    for (int i = 0; i < 3600; ++i) sim.world.step(1.0);
    const std::string saved = vek2sim::save_scenario(sim.world);
    EXPECT_NE(saved.find("\ntime 3600.000000\n"), std::string::npos) << saved;
    vek2test::SimWorld again;
    again.add_class("Rocket", "RocketModule", rocket_init, rocket_exit);
    ASSERT_TRUE(vek2sim::parse_scenario("saved.scn", saved, scn, error) &&
                vek2sim::load_scenario(again.world, scn, error))
        << error.text();
    EXPECT_EQ(again.world.time().simt, 3600.0);
    const vek2sim::Vessel& a = *sim.world.find("R");
    const vek2sim::Vessel& b = *again.world.find("R");
    const VECTOR3 over_a = vek2sim::to_body_axes(*a.body, a.rpos);
    const VECTOR3 over_b = vek2sim::to_body_axes(*b.body, b.rpos);
    EXPECT_LT(vek2sim::length(vek2sim::sub(over_a, over_b)), 1e-2);

    // A time that is no number of seconds is an error at its line.
    for (const char* bad : {"time\n", "time -1\n", "time x\n", "time 1 2\n", "time 5\ntime 6\n"}) {
        vek2sim::Scenario s;
        EXPECT_FALSE(vek2sim::parse_scenario("t.scn", bad, s, error)) << bad;
        EXPECT_EQ(error.file, "t.scn") << bad;
        EXPECT_GE(error.line, 1) << bad;
    }
}

TEST_F(PhysicsTest, SavedLandedTheVesselStandsWhereItStood) {
    vek2sim::Vessel& v = load("  landed Mars 12.5 -3.25 271\n");
    v.def.touchdown[0] = _V(0, -2, 1);  // leaning on uneven points, as it stood
    const std::string saved = vek2sim::save_scenario(sim.world);
    vek2test::SimWorld again{vek2test::SimWorld::still_bodies()};
    again.add_class("Rocket", "RocketModule", rocket_init, rocket_exit);
    vek2sim::Scenario scn;
    vek2sim::Error error;
    ASSERT_TRUE(vek2sim::parse_scenario("saved.scn", saved, scn, error) &&
                vek2sim::load_scenario(again.world, scn, error));
    vek2sim::Vessel& w = *again.world.find("R");
    w.def.touchdown[0] = _V(0, -2, 1);
    EXPECT_EQ(w.status, 1);
    EXPECT_EQ(w.body->name, "Mars");
    EXPECT_LT(
        vek2sim::length(vek2sim::sub(vek2sim::global_position(w), vek2sim::global_position(v))),
        1e-3);
    const MATRIX3 a = vek2sim::global_rotation(v), b = vek2sim::global_rotation(w);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(a.data[k], b.data[k], 1e-7);
}

TEST_F(PhysicsTest, VesselComingDownLeaningTouchesDownOnItsLowestPointAndSettlesLevel) {
    // Over longitude 0, latitude 0 (up is global +x), facing 60 degrees east of north and tilted
    // 0.2 rad about its x axis: the points at one end hang 2 cos 0.2 + sin 0.2 = 2.159 m below its
    // origin, lower than its standing height of 2 m. It meets the ground on them, falls onto the
    // others and comes to rest level, facing as it faced.
    vek2sim::Vessel& v = load("  pos 1737403 0 0\n  vel -1 0 0\n");
    const double heading = std::acos(-1.0) / 3;
    v.rot = vek2sim::mul(vek2sim::surface_rotation(0, 0, heading), vek2sim::rotation(1, 0, 0, 0.2));
    double height_at_touchdown = 0;
    for (int i = 0; i < 2000 && v.status == 0; ++i) {
        const double before = vek2sim::length(v.rpos) - moon_r;
        sim.world.step(0.01);
        if (height_at_touchdown == 0 && v.contact) height_at_touchdown = before;
    }
    ASSERT_EQ(v.status, 1);
    EXPECT_GT(height_at_touchdown, 2.1);  // the origin was still above its standing height of 2 m
    const auto& lines = sim.log.captured();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("touchdown R ", 0) == 0; }),
              1);
    EXPECT_NEAR(v.heading, heading, 0.01);
    EXPECT_NEAR(vek2sim::relative_position(v).x, moon_r + 2, 1e-6);
}

TEST_F(PhysicsTest, AGearPressedInByATenthOfAMillimetreMeetsTheGroundHoweverTheVesselLeans) {
    // Over the north pole (up is global +y), at rest, the lowest point's gear (GROUND_SINK below
    // it) put 0.1 mm into the ground or 0.1 mm above it; one step of 0.1 ms falls 1.625 x
    // 1e-4^2 / 2 = 8e-9 m, so only the gear pressed in touches. Leaning 0.2 rad about x, the
    // lowest point is not the one farthest from the origin.
    struct Case {
        const char* name;
        double lean, gap;
        bool touches;
    };
    const Case cases[] = {{"upright, pressed in", 0, -1e-4, true},
                          {"upright, clear", 0, 1e-4, false},
                          {"leaning, pressed in", 0.2, -1e-4, true},
                          {"leaning, clear", 0.2, 1e-4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vek2test::SimWorld fresh{vek2test::SimWorld::still_bodies()};
        fresh.add_class("Rocket", "RocketModule", rocket_init, rocket_exit);
        vek2sim::Vessel& v = load_rocket(fresh, "  pos 0 1737500 0\n");
        v.rot = vek2sim::rotation(1, 0, 0, c.lean);
        double below = 0;  // of the lowest point under the origin
        for (const VECTOR3& t : v.def.touchdown) below = std::max(below, -vek2sim::mul(v.rot, t).y);
        v.rpos = _V(0, moon_r + below + vek2sim::GROUND_SINK + c.gap, 0);
        fresh.world.step(1e-4);
        EXPECT_EQ(v.contact, c.touches);
        const auto& lines = fresh.log.captured();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "touchdown R 0.00"), c.touches ? 1 : 0)
            << ::testing::PrintToString(fresh.log.captured_lines());
    }
}
TEST(Orientation, EulerAnglesRoundTrip) {
    const VECTOR3 cases[] = {_V(0, 0, 0), _V(0.3, -0.2, 1.1), _V(-2.5, 1.2, 3.0), _V(1.0, 0, -1.0)};
    for (const VECTOR3& a : cases) {
        VECTOR3 back = vek2sim::matrix_to_euler(vek2sim::euler_to_matrix(a));
        EXPECT_NEAR(back.x, a.x, 1e-12);
        EXPECT_NEAR(back.y, a.y, 1e-12);
        EXPECT_NEAR(back.z, a.z, 1e-12);
    }
    // Rx(a) has the rows (1, 0, 0), (0, cos a, sin a), (0, -sin a, cos a).
    MATRIX3 rx = vek2sim::euler_to_matrix(_V(0.5, 0, 0));
    EXPECT_NEAR(rx.m23, std::sin(0.5), 1e-15);
    EXPECT_NEAR(rx.m32, -std::sin(0.5), 1e-15);
}

TEST(Orientation, LandedVesselStandsUpAlongItsHeading) {
    // At longitude 0, latitude 0 up is global +x and north global +y; heading 90 faces east (+z).
    MATRIX3 r = vek2sim::surface_rotation(0, 0, std::acos(-1.0) / 2);
    EXPECT_NEAR(r.m12, 1, 1e-12);   // vessel y (up) -> global x
    EXPECT_NEAR(r.m33, 1, 1e-12);   // vessel z (forward) -> global z (east)
    EXPECT_NEAR(r.m21, -1, 1e-12);  // vessel x (right) -> global -y (south)
}

TEST_F(PhysicsTest, PropellantLinesAreReadAndWritten) {
    vek2sim::Vessel& v = load("  landed Moon 0 0 0\n  prop 0 123.5\n");
    EXPECT_EQ(v.def.propellants[0].mass, 123.5);
    EXPECT_NE(vek2sim::save_scenario(sim.world).find("  prop 0 123.500\n"), std::string::npos);
}

TEST_F(PhysicsTest, AFullTankSavedRoundedUpToTheGramLoadsAsFull) {
    vek2sim::Vessel& v = load("  landed Moon 0 0 0\n  prop 0 500.0004\n");
    EXPECT_EQ(v.def.propellants[0].mass, 500.0);
}

TEST_F(PhysicsTest, BadPropellantLinesAreErrors) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {{"prop 1 10", "the vessel has no tank 1 (it has 1)"},
                          {"prop 0 600", "tank 0 holds 0 to 500 kg, not 600"},
                          {"prop 0 -1", "tank 0 holds 0 to 500 kg"},
                          {"prop 0 500.001", "tank 0 holds 0 to 500 kg, not 500.001"},
                          {"prop 0 nan", "\"prop\" needs a tank number and a mass"},
                          {"prop x 1", "\"prop\" needs a tank number and a mass"}};
    for (const Case& c : cases) {
        vek2test::SimWorld fresh{vek2test::SimWorld::still_bodies()};
        fresh.add_class("Rocket", "RocketModule", rocket_init, rocket_exit);
        vek2sim::Scenario scn;
        vek2sim::Error error;
        ASSERT_TRUE(vek2sim::parse_scenario(
            "p.scn", std::string("vessel R Rocket\n  ") + c.line + "\nend\n", scn, error));
        EXPECT_FALSE(vek2sim::load_scenario(fresh.world, scn, error)) << c.line;
        EXPECT_NE(error.text().find(std::string("p.scn:2: ") + c.message), std::string::npos)
            << error.text();
    }
}

// A step that would leave a vessel out of bounds is a fault: the log says so, the vessel stops
// where it was before the step, at rest, its thrusters off, and a save of it loads again to the
// same state. The cases, by hand (the rocket has 1,500 kg, moments 2, 4 and 8 m^2 per kg):
//   huge thrust: 1e300 N / 1,500 kg for 0.1 s gives some 7e295 m/s, beyond 1e8 m/s (an engine
//   that draws on no tank: a tank's propellant gives no more than its impulse);
//   endless thrust: an infinite push gives an infinite speed, and gravity there is inf / inf;
//   long step: 1e300 s of the Moon's 1.45 m/s^2 there is a speed of 1e300 and a distance of
//   1e600, which no number holds;
//   runaway tumble: at 1e4 rad/s about x and y the gyroscopic term (Ix - Iy) wx wy / Iz
//   = -2 x 1e8 / 8 = -2.5e7 rad/s^2 spins z up to 1.25e6 rad/s in half the step, beyond
//   17,453 rad/s (a million degrees per second), and x and y faster still;
//   the body's centre: at 0.1 m from it gravity is 4.9e12 / 0.01 = 4.9e14 m/s^2, and half a
//   step of it is 2.45e13 m/s; there, every later step faults again, and the log says it once.
//   1e-160 m from it the cube of the distance is no number but 0, and gravity inf x 0.
TEST_F(PhysicsTest, AStepThatWouldLeaveTheBoundsStopsTheVesselWhereItWas) {
    struct Case {
        const char* name;
        const char* block;
        double engine_max, dt;
        VECTOR3 vrot;
        const char* fault;
    };
    const Case cases[] = {
        {"huge thrust", "  pos 1838400 0 0\n", 1e300, 0.1, {}, "fault R state out of range"},
        {"endless thrust", "  pos 1838400 0 0\n", INFINITY, 0.1, {}, "fault R non-finite state"},
        {"long step", "  pos 1838400 0 0\n", 0, 1e300, {}, "fault R non-finite state"},
        {"runaway turn", "  pos 1838400 0 0\n", -1e300, 0.1, {}, "fault R state out of range"},
        {"the body's centre", "  pos 0.1 0 0\n", 0, 0.1, {}, "fault R state out of range"},
        {"at the centre", "  pos 1e-160 0 0\n", 0, 0.1, {}, "fault R non-finite state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vek2test::SimWorld world{vek2test::SimWorld::still_bodies()};
        world.add_class("Rocket", "RocketModule", rocket_init, rocket_exit);
        vek2sim::Scenario scn;
        vek2sim::Error error;
        ASSERT_TRUE(vek2sim::parse_scenario("f.scn",
                                            std::string("vessel R Rocket\n") + c.block + "end\n",
                                            scn, error) &&
                    vek2sim::load_scenario(world.world, scn, error))
            << error.text();
        vek2sim::Vessel& v = *world.world.find("R");
        v.vrot = c.vrot;
        if (c.engine_max > 0) {
            v.def.thruster_max0[0] = c.engine_max;
            v.def.mutable_thruster(0).propellant = -1;
            world.world.hold_thrust(v, THGROUP_HOVER, 1);
        } else if (c.engine_max < 0) {
            // The turner, 1 m off the axis, at -engine_max: a torque beyond any turn rate.
            v.def.thruster_max0[1] = -c.engine_max;
            v.def.mutable_thruster(1).propellant = -1;
            v.def.thruster_levels[1] = 1;
        }
        const VECTOR3 before = v.rpos;
        world.world.step(c.dt);
        EXPECT_EQ(world.log.captured().back(), c.fault);
        EXPECT_EQ(v.status, 0);
        EXPECT_EQ(v.rpos.x, before.x);
        EXPECT_EQ(v.rpos.y, before.y);
        EXPECT_EQ(v.rpos.z, before.z);
        EXPECT_EQ(vek2sim::length(v.rvel), 0);
        EXPECT_EQ(vek2sim::length(v.vrot), 0);
        EXPECT_EQ(v.def.thruster_levels[0], 0);
        EXPECT_EQ(v.def.thruster_levels[1], 0);
        EXPECT_GE(v.def.propellants[0].mass, 0);
        // The thrust is let go: the next step is a quiet one, or faults again without a word.
        const size_t events = world.log.captured().size();
        world.world.step(0.1);
        EXPECT_EQ(world.log.captured().size(), events) << world.log.captured().back();
        std::string saved;
        vek2sim::Error refused;
        ASSERT_TRUE(vek2sim::save_scenario(world.world, saved, refused)) << refused;
        EXPECT_EQ(saved.find("nan"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("inf"), std::string::npos) << saved;
        vek2test::SimWorld again{vek2test::SimWorld::still_bodies()};
        again.add_class("Rocket", "RocketModule", rocket_init, rocket_exit);
        ASSERT_TRUE(vek2sim::parse_scenario("saved.scn", saved, scn, error) &&
                    vek2sim::load_scenario(again.world, scn, error))
            << error.text() << "\n"
            << saved;
        // The same lines, after the first (the time of the save).
        const std::string back = vek2sim::save_scenario(again.world);
        EXPECT_EQ(back.substr(back.find('\n')), saved.substr(saved.find('\n')));
    }
}

// A state set from outside the physics (a module's status) that is already out of bounds: the
// fault lands the vessel at rest under where it was, which is always in bounds.
TEST_F(PhysicsTest, AVesselPutOutOfBoundsFromOutsideIsLandedUnderItsPlace) {
    vek2sim::Vessel& v = load("  pos 1838400 0 0\n");
    v.rpos = _V(0, 1e300, 0);  // straight above the north pole
    v.vrot = _V(1e300, 0, 0);
    sim.world.step(0.1);
    EXPECT_EQ(sim.log.captured().back(), "fault R state out of range");
    EXPECT_EQ(v.status, 1);
    EXPECT_EQ(v.body->name, "Moon");
    EXPECT_NEAR(v.latitude, vek2sim::PI / 2, 1e-12);
    std::string saved;
    vek2sim::Error refused;
    EXPECT_TRUE(vek2sim::save_scenario(sim.world, saved, refused)) << refused;
}

// The writer is the last guard: a state out of bounds is not written, and the save says why
// instead of writing a number that would not load again.
TEST_F(PhysicsTest, AStateThatWouldNotLoadAgainIsNotSaved) {
    vek2sim::Vessel& v = load("  pos 1838400 0 0\n");
    v.rvel = _V(0, std::nan(""), 0);
    std::string saved;
    vek2sim::Error refused;
    EXPECT_FALSE(vek2sim::save_scenario(sim.world, saved, refused));
    EXPECT_EQ(refused.text(), "R has a non-finite state, which no scenario could load");
    EXPECT_EQ(saved.find("nan"), std::string::npos) << saved;
    v.rvel = _V(0, 0, 0);
    v.rpos = _V(2e15, 0, 0);
    EXPECT_FALSE(vek2sim::save_scenario(sim.world, saved, refused));
    EXPECT_EQ(refused.text(), "R has a state out of range, which no scenario could load");
}

// A docked set faults as a whole: 1e300 N on one of two docked rockets (3,000 kg), drawing on no
// tank, gives some 3e296 m/s in 0.1 s; both are logged and stop where they were, at rest, still
// docked.
TEST(PhysicsFault, ADockedSetStopsAsAWhole) {
    vek2test::SimWorld sim{vek2test::SimWorld::still_bodies()};
    sim.add_class("Rocket", "RocketModule", rocket_init, rocket_exit,
                  "dock = 0 3 0  0 1 0  0 0 1\n");
    vek2sim::Scenario scn;
    vek2sim::Error error;
    ASSERT_TRUE(vek2sim::parse_scenario("d.scn",
                                        "vessel A Rocket\n  pos 1838400 0 0\n  dock 0 B 0\nend\n"
                                        "vessel B Rocket\n  pos 1838500 0 0\nend\n",
                                        scn, error) &&
                vek2sim::load_scenario(sim.world, scn, error))
        << error.text();
    vek2sim::Vessel& a = *sim.world.find("A");
    vek2sim::Vessel& b = *sim.world.find("B");
    const VECTOR3 a0 = a.rpos, b0 = b.rpos;
    a.def.thruster_max0[0] = 1e300;
    a.def.mutable_thruster(0).propellant = -1;
    sim.world.hold_thrust(a, THGROUP_HOVER, 1);
    sim.world.step(0.1);
    const auto& log = sim.log.captured();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(
        std::vector<std::string>(log.end() - 2, log.end()),
        (std::vector<std::string>{"fault A state out of range", "fault B state out of range"}));
    for (const auto& [v, at] : {std::pair<vek2sim::Vessel*, VECTOR3>{&a, a0}, {&b, b0}}) {
        EXPECT_EQ(vek2sim::length(vek2sim::sub(v->rpos, at)), 0) << v->name;
        EXPECT_EQ(vek2sim::length(v->rvel), 0) << v->name;
    }
    EXPECT_EQ(docked_at(sim.world, a, 0), &b);
}

}  // namespace
