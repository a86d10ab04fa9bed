// The host's records of a vessel: record lists that keep every record in place, thruster
// handles that stay valid however many thrusters come after them, and the landed place that the
// physics keeps while a vessel stands still.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/sdk.h"
#include "sim/core/animation_eval.h"
#include "sim/core/bodies.h"
#include "sim/core/constants.h"
#include "sim/core/physics.h"
#include "sim/core/record_list.h"
#include "sim/core/vecmath.h"
#include "sim/formats/scenario.h"
#include "support/sim_world.h"

namespace {

using vek2sim::DEG;
using vek2sim::PI;
using vek2test::MOON_R;

TEST(RecordList, RecordsStayWhereTheyWereMadeAndComeBackInOrder) {
    // Blocks of 4, 8, 16, 32, 64 records: the sizes around their ends.
    for (size_t n : {0u, 1u, 3u, 4u, 5u, 12u, 13u, 100u}) {
        SCOPED_TRACE(testing::Message() << n << " records");
        vek2sim::RecordList<std::string, 4> list;
        std::vector<const std::string*> made;
        for (size_t i = 0; i < n; ++i) made.push_back(&list.emplace_back(std::to_string(i)));
        ASSERT_EQ(list.size(), n);
        EXPECT_EQ(list.empty(), n == 0);
        std::vector<std::string> seen;
        for (const std::string& s : list) seen.push_back(s);
        ASSERT_EQ(seen.size(), n);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(&list[i], made[i]) << "record " << i << " moved";
            EXPECT_EQ(list.find(i), made[i]);
            EXPECT_EQ(seen[i], std::to_string(i));
        }
        EXPECT_EQ(list.find(n), nullptr);
        EXPECT_EQ(list.find(n + 1000), nullptr);

        // From a record back to its index, and a record set in place through its index.
        const std::string elsewhere;
        EXPECT_EQ(list.index_of(&elsewhere), list.NONE);
        EXPECT_EQ(list.index_of(nullptr), list.NONE);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(list.index_of(made[i]), i);
            ASSERT_TRUE(list.assign_at(i, "set " + std::to_string(i)));
            EXPECT_EQ(*made[i], "set " + std::to_string(i));
        }
        EXPECT_FALSE(list.assign_at(n, "none"));
        EXPECT_EQ(list.size(), n);
    }
}

// A test vessel that makes FIRST_THRUSTERS thrusters of 1 N each along +y at its origin, in
// vacuum, with no tank, at class set-up; more can be made later through its interface.
constexpr int FIRST_THRUSTERS = 40;

class Cluster final : public VESSEL2 {
public:
    Cluster(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(1000);
        SetPMI(_V(1, 1, 1));
        for (int i = 0; i < FIRST_THRUSTERS; ++i) add();
        CreateThrusterGroup(handles.data(), 2, THGROUP_MAIN);
    }
    THRUSTER_HANDLE add() {
        handles.push_back(CreateThruster(_V(0, 0, 0), _V(0, 1, 0), 1.0));
        return handles.back();
    }
    std::vector<THRUSTER_HANDLE> handles;
};

TEST(HostRecords, ThrusterHandlesStayValidAsMoreThrustersAreMade) {
    vek2test::SimWorld sim;
    sim.add_class<Cluster>("Cluster", "ClusterModule");
    vek2sim::Vessel& v = sim.create("C", "Cluster");
    auto& c = *static_cast<Cluster*>(v.iface);
    // 60 more after set-up, past the end of the first blocks: 100 in all.
    for (int i = 0; i < 60; ++i) c.add();
    ASSERT_EQ(v.def.thrusters.size(), 100u);
    for (size_t i = 0; i < c.handles.size(); ++i) {
        ASSERT_EQ(v.def.index_of(c.handles[i]), static_cast<int>(i));
        c.SetThrusterLevel(c.handles[i], 0.01 * static_cast<double>(i));
    }
    for (size_t i = 0; i < c.handles.size(); ++i)
        EXPECT_EQ(c.GetThrusterLevel(c.handles[i]), 0.01 * static_cast<double>(i))
            << "thruster " << i;

    // The group made at set-up of the first two still reaches them; every thruster pushes.
    c.SetThrusterGroupLevel(THGROUP_MAIN, 1.0);
    EXPECT_EQ(c.GetThrusterLevel(c.handles[0]), 1.0);
    EXPECT_EQ(c.GetThrusterLevel(c.handles[1]), 1.0);
    for (THRUSTER_HANDLE h : c.handles) c.SetThrusterLevel(h, 1.0);
    vek2sim::gather_forces(v, 0.1);
    EXPECT_EQ(v.force.y, 100.0);  // 100 thrusters of 1 N
}

TEST(HostRecords, ALaterGroupOfATypeTakesThePlaceOfTheEarlierOne) {
    vek2test::SimWorld sim;
    sim.add_class<Cluster>("Cluster", "ClusterModule");
    vek2sim::Vessel& v = sim.create("C", "Cluster");
    auto& c = *static_cast<Cluster*>(v.iface);
    c.CreateThrusterGroup(&c.handles[5], 1, THGROUP_MAIN);
    c.SetThrusterGroupLevel(THGROUP_MAIN, 0.5);
    EXPECT_EQ(c.GetThrusterLevel(c.handles[5]), 0.5);
    EXPECT_EQ(c.GetThrusterLevel(c.handles[0]), 0.0);  // the earlier main group is a user group now
    EXPECT_EQ(v.def.group_level(THGROUP_MAIN), 0.5);
    EXPECT_EQ(v.def.group(THGROUP_RETRO), nullptr);
}

// A vessel landed on the Moon whose touchdown points lie level 2 m under its origin, so that it
// stands upright with its origin 2 m above the ground.
class Lander final : public VESSEL2 {
public:
    Lander(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(100);
        SetTouchdownPoints(_V(0, -2, 1), _V(-1, -2, -1), _V(1, -2, -1));
    }
};

void expect_near(const VECTOR3& a, const VECTOR3& b, double tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// What the vessels of a class make alike at set-up is kept once, in the class; what a step sets
// (levels, maximum thrusts) stays each vessel's own.
TEST(ClassRecords, VesselsOfAClassShareItsRecordsAndKeepTheirOwnSettings) {
    vek2test::SimWorld sim;
    sim.add_class<Cluster>("Cluster", "ClusterModule");
    vek2sim::Vessel& a = sim.create("A", "Cluster");
    vek2sim::Vessel& b = sim.create("B", "Cluster");
    auto& ca = *static_cast<Cluster*>(a.iface);
    auto& cb = *static_cast<Cluster*>(b.iface);
    ASSERT_EQ(b.def.thrusters.size(), 40u);
    EXPECT_FALSE(a.def.thrusters.own());
    EXPECT_FALSE(b.def.thrusters.own());
    EXPECT_FALSE(b.def.groups.own());
    EXPECT_EQ(&a.def.thrusters[39], &b.def.thrusters[39]);
    EXPECT_EQ(&a.def.groups[0], &b.def.groups[0]);
    EXPECT_NE(ca.handles[0], cb.handles[0]);
    EXPECT_EQ(b.def.index_of(ca.handles[0]), -1);

    // 2 of 1 N in A's main group; B's main engines at full level but at a maximum of 3 N.
    ca.SetThrusterGroupLevel(THGROUP_MAIN, 1.0);
    cb.SetThrusterGroupLevel(THGROUP_MAIN, 1.0);
    cb.SetThrusterMax0(cb.handles[0], 3.0);
    vek2sim::gather_forces(a, 0.1);
    vek2sim::gather_forces(b, 0.1);
    EXPECT_EQ(a.force.y, 2.0);
    EXPECT_EQ(b.force.y, 4.0);  // 3 N + 1 N
    EXPECT_FALSE(b.def.thrusters.own());
}

TEST(ClassRecords, AVesselThatMakesOrChangesARecordOfItsOwnCopiesTheClasssFirst) {
    vek2test::SimWorld sim;
    sim.add_class<Cluster>("Cluster", "ClusterModule");
    vek2sim::Vessel& a = sim.create("A", "Cluster");
    vek2sim::Vessel& b = sim.create("B", "Cluster");
    auto& ca = *static_cast<Cluster*>(a.iface);
    auto& cb = *static_cast<Cluster*>(b.iface);
    // A goes past the class's set-up first: its 41st thruster becomes the class's.
    ca.add();
    EXPECT_FALSE(a.def.thrusters.own());
    // B's 41st pushes along +x instead: B copies the 40 it shared and goes on alone.
    cb.handles.push_back(cb.CreateThruster(_V(0, 0, 0), _V(1, 0, 0), 1.0));
    ASSERT_TRUE(b.def.thrusters.own());
    ASSERT_EQ(b.def.thrusters.size(), 41u);
    EXPECT_NE(&b.def.thrusters[0], &a.def.thrusters[0]);
    EXPECT_EQ(b.def.thrusters[40].dir.x, 1.0);
    EXPECT_EQ(a.def.thrusters[40].dir.y, 1.0);
    for (size_t i = 0; i < cb.handles.size(); ++i)
        EXPECT_EQ(b.def.index_of(cb.handles[i]), static_cast<int>(i)) << "thruster " << i;

    // A third vessel doing what A did shares A's 41st.
    vek2sim::Vessel& c = sim.create("C", "Cluster");
    static_cast<Cluster*>(c.iface)->add();
    EXPECT_FALSE(c.def.thrusters.own());
    EXPECT_EQ(&c.def.thrusters[40], &a.def.thrusters[40]);

    // A changed thruster is the changing vessel's alone.
    c.def.mutable_thruster(0).dir = _V(0, -1, 0);
    EXPECT_TRUE(c.def.thrusters.own());
    EXPECT_EQ(a.def.thrusters[0].dir.y, 1.0);
    for (vek2sim::Vessel* v : {&a, &c}) {
        static_cast<Cluster*>(v->iface)->SetThrusterGroupLevel(THGROUP_MAIN, 1.0);
        vek2sim::gather_forces(*v, 0.1);
    }
    EXPECT_EQ(a.force.y, 2.0);
    EXPECT_EQ(c.force.y, 0.0);  // -1 N + 1 N
}

// A vessel with one animation of two components: a turn about x by 90 degrees on a transform
// that every vessel shares, then a shift carried by it on a transform of the vessel's own.
UINT PART_GROUP[] = {0};
MGROUP_ROTATE shared_turn(0, PART_GROUP, 1, _V(0, 0, 0), _V(1, 0, 0), static_cast<float>(PI / 2));

class Hinged final : public VESSEL2 {
public:
    Hinged(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(10);
        anim = CreateAnimation(0.0);
        turn = AddAnimationComponent(anim, 0, 1, &shared_turn);
        slide = AddAnimationComponent(anim, 0, 1, &own_slide, turn);
    }
    MGROUP_TRANSLATE own_slide{0, PART_GROUP, 1, _V(0, 1, 0)};
    UINT anim = 0;
    ANIMATIONCOMPONENT_HANDLE turn = nullptr, slide = nullptr;
};

TEST(ClassRecords, AComponentOnATransformOfItsOwnHangsFromTheSharedParent) {
    vek2test::SimWorld sim;
    sim.add_class<Hinged>("Hinged", "HingedModule");
    vek2sim::Vessel& a = sim.create("A", "Hinged");
    vek2sim::Vessel& b = sim.create("B", "Hinged");
    auto& hb = *static_cast<Hinged*>(b.iface);
    hb.own_slide.shift = _V(0, 2, 0);
    // B's shift is on its own transform: B keeps a copy of both components.
    ASSERT_TRUE(b.def.components.own());
    ASSERT_EQ(b.def.components.size(), 2u);
    EXPECT_EQ(b.def.components[0].trans, &shared_turn);
    EXPECT_EQ(b.def.components[1].trans, &hb.own_slide);
    EXPECT_EQ(b.def.components[1].parent, 0);
    EXPECT_EQ(b.def.components_of(hb.anim).size(), 2u);
    // The handles B was given name its components, the first one's the class's record.
    EXPECT_EQ(
        b.def.components.index_of(reinterpret_cast<const vek2sim::AnimationComponent*>(hb.turn)),
        0u);
    EXPECT_EQ(
        b.def.components.index_of(reinterpret_cast<const vek2sim::AnimationComponent*>(hb.slide)),
        1u);

    // At the end: the shift along y, then the turn by 90 degrees about x takes y to z. The
    // point (0, 0, 0) goes to (0, 0, 1) on A and to (0, 0, 2) on B.
    for (vek2sim::Vessel* v : {&a, &b}) v->iface->SetAnimation(0, 1.0);
    const VECTOR3 pa = vek2sim::animated_point(a.def, 0, 0, _V(0, 0, 0));
    const VECTOR3 pb = vek2sim::animated_point(b.def, 0, 0, _V(0, 0, 0));
    expect_near(pa, _V(0, 0, 1), 1e-7, "A's point");
    expect_near(pb, _V(0, 0, 2), 1e-7, "B's point");
}

// A class that makes nothing at set-up: each test makes the animations through the vessel.
class Bare final : public VESSEL2 {
public:
    Bare(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override { SetEmptyMass(10); }
};

MGROUP_ROTATE turn_one(0, PART_GROUP, 1, _V(0, 0, 0), _V(1, 0, 0), 1.0f);
MGROUP_ROTATE turn_two(0, PART_GROUP, 1, _V(0, 0, 0), _V(0, 1, 0), 1.0f);
MGROUP_TRANSLATE slide_three(0, PART_GROUP, 1, _V(0, 0, 1));

// One way of making a vessel's animations, as a later vessel of the class may differ from the
// first: what it changes, and what its components then are (parent -1 for none).
struct LaterVessel {
    const char* name;
    double anim0_state = 0;     // the first animation's initial state
    double c0_state0 = 0;       // component 0's first state
    bool c1_parent = true;      // component 1 hangs from component 0
    bool second_anim = true;    // the second animation is made
    double c2_state1 = 0.5;     // component 2's second state
    bool c2_parent_c1 = false;  // component 2 names component 1, of the other animation
    bool own;                   // the vessel keeps copies of its own
    size_t components;          // the components it has at the end
    int c1_parent_index;        // component 1's parent within its animation
};

// The class's first vessel makes animation 0 (state 0) with component 0 (states 0 to 1, on
// turn_one) and component 1 (0 to 1, on turn_two, under component 0), then animation 1 (state 0)
// with component 2 (0 to 0.5, on slide_three). A later vessel shares every record that it makes
// the same, and one that differs copies and goes on alone with exactly what it asked for.
TEST(ClassRecords, ALaterVesselSharesTheAnimationsItMakesAlikeAndKeepsWhatItChanges) {
    const LaterVessel cases[] = {
        {.name = "the same", .own = false, .components = 3, .c1_parent_index = 0},
        {.name = "an initial state of its own",
         .anim0_state = 0.5,
         .own = true,
         .components = 3,
         .c1_parent_index = 0},
        // 0 and -0 read differently: not the class's record.
        {.name = "a first state of -0",
         .c0_state0 = -0.0,
         .own = true,
         .components = 3,
         .c1_parent_index = 0},
        {.name = "no parent",
         .c1_parent = false,
         .own = true,
         .components = 3,
         .c1_parent_index = -1},
        {.name = "another last state",
         .c2_state1 = 0.25,
         .own = true,
         .components = 3,
         .c1_parent_index = 0},
        // A parent of another animation does not count: the same as none, the class's record.
        {.name = "a parent that does not count",
         .c2_parent_c1 = true,
         .own = false,
         .components = 3,
         .c1_parent_index = 0},
        // Component 2 names an animation the vessel does not have: refused, nothing made.
        {.name = "no second animation",
         .second_anim = false,
         .own = false,
         .components = 2,
         .c1_parent_index = 0},
    };
    for (const LaterVessel& c : cases) {
        SCOPED_TRACE(c.name);
        vek2test::SimWorld sim;
        sim.add_class<Bare>("Bare", "BareModule");
        auto make = [](vek2sim::Vessel& v, const LaterVessel& how) {
            VESSEL& iface = *v.iface;
            const UINT a0 = iface.CreateAnimation(how.anim0_state);
            ANIMATIONCOMPONENT_HANDLE c0 =
                iface.AddAnimationComponent(a0, how.c0_state0, 1, &turn_one);
            ANIMATIONCOMPONENT_HANDLE c1 =
                iface.AddAnimationComponent(a0, 0, 1, &turn_two, how.c1_parent ? c0 : nullptr);
            const UINT a1 = how.second_anim ? iface.CreateAnimation(0) : 1;
            return iface.AddAnimationComponent(a1, 0, how.c2_state1, &slide_three,
                                               how.c2_parent_c1 ? c1 : nullptr);
        };
        vek2sim::Vessel& first = sim.create("First", "Bare");
        make(first, cases[0]);
        vek2sim::Vessel& later = sim.create("Later", "Bare");
        const ANIMATIONCOMPONENT_HANDLE last = make(later, c);
        const vek2sim::VesselDefinition& d = later.def;

        EXPECT_EQ(d.components.own() || d.animations.own(), c.own);
        ASSERT_EQ(d.components.size(), c.components);
        EXPECT_EQ(last != nullptr, c.components == 3);
        EXPECT_EQ(d.animation_states.size(), c.second_anim ? 2u : 1u);
        EXPECT_EQ(d.animation_states[0], c.anim0_state);
        EXPECT_EQ(d.animations[0].default_state, c.anim0_state);
        EXPECT_EQ(std::signbit(d.components[0].state0), std::signbit(c.c0_state0));
        EXPECT_EQ(d.components[1].parent, c.c1_parent_index);
        EXPECT_EQ(d.components[1].parent_id, c.c1_parent_index);
        if (c.components == 3) {
            EXPECT_EQ(d.components[2].anim, 1u);
            EXPECT_EQ(d.components[2].index, 0);  // the first of animation 1
            EXPECT_EQ(d.components[2].parent, -1);
            EXPECT_EQ(d.components[2].state1, c.c2_state1);
            EXPECT_EQ(
                d.components.index_of(reinterpret_cast<const vek2sim::AnimationComponent*>(last)),
                2u);
        }
        // The first vessel's records are as they were, and a third that does what the first
        // did still shares them.
        ASSERT_EQ(first.def.components.size(), 3u);
        EXPECT_EQ(first.def.components[2].state1, 0.5);
        vek2sim::Vessel& third = sim.create("Third", "Bare");
        make(third, cases[0]);
        EXPECT_FALSE(third.def.components.own());
        EXPECT_FALSE(third.def.animations.own());
        EXPECT_EQ(&third.def.components[2], &first.def.components[2]);
    }
}

TEST(HostRecords, ALandedVesselMovedBetweenStepsStandsWhereItsNewFiguresSay) {
    vek2test::SimWorld sim;
    sim.add_class<Lander>("Lander", "LanderModule");
    vek2sim::Scenario scn;
    vek2sim::Error error;
    ASSERT_TRUE(vek2sim::parse_scenario("l.scn", "vessel L Lander\n  landed Moon 10 20 30\nend\n",
                                        scn, error) &&
                vek2sim::load_scenario(sim.world, scn, error))
        << error.text();
    vek2sim::Vessel& v = *sim.world.find("L");
    sim.world.step(0.1);  // its place is kept now

    struct Case {
        const char* what;
        void (*move)(vek2sim::Vessel&, const vek2sim::World&);
        VECTOR3 pos;      // relative to its body, m
        VECTOR3 up, fwd;  // its y and z axes in global axes
        double height;    // of its origin above the ground, m
    };
    // In the body's own axes: on the equator up is (cos lon, 0, sin lon), north +y and east
    // (-sin lon, 0, cos lon); a heading h faces north cos h + east sin h. Each case changes one
    // figure. The Earth's equator lies at its ellipsoid's equatorial radius.
    const double c10 = std::cos(10 * DEG), s10 = std::sin(10 * DEG);
    const vek2sim::Body& earth = *sim.world.bodies().named("Earth");
    const double earth_r = earth.equatorial_radius > 0 ? earth.equatorial_radius : earth.radius;
    const Case cases[] = {
        {"latitude 0", [](vek2sim::Vessel& m, const vek2sim::World&) { m.latitude = 0; },
         _V((MOON_R + 2) * c10, 0, (MOON_R + 2) * s10), _V(c10, 0, s10),
         _V(-s10 * 0.5, std::sqrt(3.0) / 2, c10 * 0.5), 2},
        {"heading 90", [](vek2sim::Vessel& m, const vek2sim::World&) { m.heading = 90 * DEG; },
         _V((MOON_R + 2) * c10, 0, (MOON_R + 2) * s10), _V(c10, 0, s10), _V(-s10, 0, c10), 2},
        {"longitude 90", [](vek2sim::Vessel& m, const vek2sim::World&) { m.longitude = 90 * DEG; },
         _V(0, 0, MOON_R + 2), _V(0, 0, 1), _V(-1, 0, 0), 2},
        {"touchdown points 3 m down",
         [](vek2sim::Vessel& m, const vek2sim::World&) {
             for (VECTOR3& p : m.def.touchdown) p.y = -3;
         },
         _V(0, 0, MOON_R + 3), _V(0, 0, 1), _V(-1, 0, 0), 3},
        {"the Earth",
         [](vek2sim::Vessel& m, const vek2sim::World& w) { m.body = w.bodies().named("Earth"); },
         _V(0, 0, earth_r + 3), _V(0, 0, 1), _V(-1, 0, 0), 3},
    };
    for (const Case& c : cases) {
        c.move(v, sim.world);
        // Between steps, and after a step has kept the new place.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(testing::Message()
                         << c.what << (pass ? ", after a step" : ", before a step"));
            expect_near(vek2sim::to_body_axes(*v.body, vek2sim::relative_position(v)), c.pos, 1e-6,
                        "position");
            const MATRIX3 R = vek2sim::body_axes(*v.body, vek2sim::global_rotation(v));
            expect_near(_V(R.m12, R.m22, R.m32), c.up, 1e-12, "up");
            expect_near(_V(R.m13, R.m23, R.m33), c.fwd, 1e-12, "forward");
            EXPECT_EQ(vek2sim::touchdown_height(v), c.height);
            sim.world.step(0.1);
        }
    }
}

}  // namespace
