// The animation catalogue as the host holds it after construction: the animations and their
// components, which transforms are shared and which belong to a vessel, the values of the
// tables, and where the gear, legs and ramp put their groups at the states that matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../vessel/vek2_fixture.h"
#include "sim/core/animation_eval.h"

namespace {

using animation::POD_ANIMATION_COUNT;
using animation::Vek2Animations;

constexpr double TOLERANCE = 1e-5;  // metres; the angles reach the host as floats

const vek2sim::VesselDefinition& definition(vek2test::Vek2World& sim, const std::string& name) {
    return sim.world.find(name)->def;
}

// The components of an animation, in the order they were added to it.
std::vector<const vek2sim::AnimationComponent*> animation(const vek2sim::VesselDefinition& def,
                                                          unsigned id) {
    EXPECT_LT(id, def.animations.size());
    return def.components_of(id);
}

const MGROUP_ROTATE& rotation(const vek2sim::AnimationComponent& c) {
    EXPECT_EQ(c.trans->Type(), MGROUP_TRANSFORM::ROTATE);
    return *static_cast<const MGROUP_ROTATE*>(c.trans);
}

void expect_vector(const VECTOR3& actual, const VECTOR3& expected, double tolerance = 0) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The transforms the host holds for the gear, legs and ramp of a vessel.
std::set<const MGROUP_TRANSFORM*> door_transforms_held(const vek2sim::VesselDefinition& def,
                                                       const VEK2& v) {
    std::set<const MGROUP_TRANSFORM*> out;
    for (unsigned id : {v.animations.anim_gear, v.animations.anim_land, v.animations.anim_ramp})
        for (const vek2sim::AnimationComponent* c : animation(def, id)) out.insert(c->trans);
    return out;
}

TEST(AnimationCatalogue, DefinesItsAnimationsAndComponentsInOrder) {
    vek2test::Vek2World sim;
    VEK2& v = sim.vek2("VEK2-1");
    const vek2sim::VesselDefinition& def = definition(sim, "VEK2-1");

    // 68 pod animations, then gear, legs and ramp; the host numbers them in creation order.
    ASSERT_EQ(def.animations.size(), 71u);
    for (int k = 0; k < POD_ANIMATION_COUNT; ++k)
        EXPECT_EQ(v.animations.anim_pod[k], static_cast<unsigned>(k));
    EXPECT_EQ(v.animations.anim_gear, 68u);
    EXPECT_EQ(v.animations.anim_land, 69u);
    EXPECT_EQ(v.animations.anim_ramp, 70u);
    // Every animation is made at rest; the vessel then folds its retracted gear up.
    ASSERT_EQ(def.animation_states.size(), 71u);
    for (size_t id = 0; id < def.animation_states.size(); ++id)
        EXPECT_EQ(def.animation_states[id], id == 68 ? 1.0 : 0.0);

    // 68 x 3 pod components + 21 gear + 12 legs + 2 ramp = 239.
    EXPECT_EQ(def.components.size(), 239u);
    std::set<const MGROUP_TRANSFORM*> pod_transforms;
    for (int k = 0; k < POD_ANIMATION_COUNT; ++k) {
        SCOPED_TRACE("anim_pod[" + std::to_string(k) + "]");
        const auto a = animation(def, v.animations.anim_pod[k]);
        ASSERT_EQ(a.size(), 3u);
        std::vector<UINT> meshes;
        for (const vek2sim::AnimationComponent* c : a) {
            rotation(*c);
            EXPECT_EQ(c->parent, -1);
            EXPECT_EQ(c->state0, 0.0);
            EXPECT_EQ(c->state1, 1.0);
            EXPECT_EQ(c->trans->ngrp, 1u);
            meshes.push_back(c->trans->mesh);
            pod_transforms.insert(c->trans);
        }
        std::sort(meshes.begin(), meshes.end());
        EXPECT_EQ(meshes, (std::vector<UINT>{0, 1, 2}));
    }
    EXPECT_EQ(pod_transforms.size(), 204u);
    EXPECT_EQ(animation(def, v.animations.anim_gear).size(), 21u);
    EXPECT_EQ(animation(def, v.animations.anim_land).size(), 12u);
    EXPECT_EQ(animation(def, v.animations.anim_ramp).size(), 2u);

    // The legs' components are added before the gear's, the ramp's last: after the 204 pod
    // components come 12 of the legs (204 to 215), 21 of the gear (216 to 236), 2 of the ramp.
    EXPECT_EQ(def.components[204].anim, v.animations.anim_land);
    EXPECT_EQ(def.components[215].anim, v.animations.anim_land);
    EXPECT_EQ(def.components[216].anim, v.animations.anim_gear);
    EXPECT_EQ(def.components[236].anim, v.animations.anim_gear);
    EXPECT_EQ(def.components[237].anim, v.animations.anim_ramp);
}

// Every transform is constant data of the module: a second vessel's components move their
// groups by the very objects the first one's do, so the host may keep them once for both.
TEST(AnimationCatalogue, SecondVesselSharesEveryTransform) {
    vek2test::Vek2World sim;
    VEK2& a = sim.vek2("VEK2-1");
    VEK2& b = sim.vek2("VEK2-2");
    const vek2sim::VesselDefinition& da = definition(sim, "VEK2-1");
    const vek2sim::VesselDefinition& db = definition(sim, "VEK2-2");
    ASSERT_EQ(db.animations.size(), 71u);
    ASSERT_EQ(db.components.size(), 239u);

    for (int k = 0; k < POD_ANIMATION_COUNT; ++k) {
        SCOPED_TRACE("anim_pod[" + std::to_string(k) + "]");
        const auto ca = animation(da, a.animations.anim_pod[k]);
        const auto cb = animation(db, b.animations.anim_pod[k]);
        ASSERT_EQ(ca.size(), cb.size());
        for (size_t m = 0; m < ca.size(); ++m) EXPECT_EQ(ca[m]->trans, cb[m]->trans);
    }

    // 21 + 12 + 2 transforms of their own, one for each component, the same for both vessels.
    const std::set<const MGROUP_TRANSFORM*> held_a = door_transforms_held(da, a);
    EXPECT_EQ(held_a.size(), 35u);
    EXPECT_EQ(door_transforms_held(db, b), held_a);
}

TEST(AnimationCatalogue, PodValuesFollowTheirRows) {
    vek2test::Vek2World sim;
    VEK2& v = sim.vek2("VEK2-1");
    const vek2sim::VesselDefinition& def = definition(sim, "VEK2-1");
    struct PodCase {
        int k;
        UINT main_group, pad_group;
        VECTOR3 ref, axis;
        float angle;
    };
    const PodCase cases[] = {
        // P1's first: axis passed as listed, not normalised; -20 degrees.
        {0, 71, 15, _V(8.091, 1.68, -47.065), _V(1, -1, 0), -0.34906584f},
        // P2's main-engine tilt turns about a point of its own ...
        {4, 89, 16, _V(7.97, 1.68, -38.659), _V(1, -1, 0), -0.34906584f},
        // ... and the next one about P2's.
        {5, 89, 16, _V(8.179509, 1.759855, -38.6543), _V(1, -1, 0), 0.34906584f},
        // P15's third turns by -45 degrees; its neighbours by 20.
        {61, 88, 1, _V(-5.451853, -4.697987, -38.63906), _V(1, -1, 0), -0.34906584f},
        {62, 88, 1, _V(-5.451853, -4.697987, -38.63906), _V(0, 1, 0), -0.78539819f},
        {63, 88, 1, _V(-5.451853, -4.697987, -38.63906), _V(0, 1, 0), 0.34906584f},
    };
    for (const PodCase& c : cases) {
        SCOPED_TRACE("anim_pod[" + std::to_string(c.k) + "]");
        for (const vek2sim::AnimationComponent* comp : animation(def, v.animations.anim_pod[c.k])) {
            const MGROUP_ROTATE& r = rotation(*comp);
            EXPECT_EQ(r.grp[0], r.mesh == 0 ? c.main_group : c.pad_group);
            expect_vector(r.ref, c.ref);
            expect_vector(r.axis, c.axis);
            EXPECT_EQ(r.angle, c.angle);
        }
    }
}

TEST(AnimationCatalogue, DoorComponentsHangFromTheirParents) {
    vek2test::Vek2World sim;
    VEK2& v = sim.vek2("VEK2-1");
    const vek2sim::VesselDefinition& def = definition(sim, "VEK2-1");
    // Parents as the host records them: the index of a component of the same animation, -1 for
    // none. Gear: each leg's hinges chain from the first; the 60-degree turn hangs from the third
    // hinge, both slides from the fourth. Legs: each turn from the shift on its mesh.
    struct ParentCase {
        const char* name;
        unsigned id;
        std::vector<int> parents;
    };
    const ParentCase cases[] = {
        {"gear", v.animations.anim_gear, {-1, 0,  1,  2,  2,  3,  3,  -1, 7,  8, 9,
                                          9,  10, 10, -1, 14, 15, 16, 16, 17, 17}},
        {"legs", v.animations.anim_land, {-1, -1, -1, 0, 1, 2, -1, -1, -1, 6, 7, 8}},
        {"ramp", v.animations.anim_ramp, {-1, 0}},
    };
    for (const ParentCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> parents;
        for (const vek2sim::AnimationComponent* comp : animation(def, c.id))
            parents.push_back(comp->parent);
        EXPECT_EQ(parents, c.parents);
    }
}

// Where a point of a group goes when one animation is set to a state. All gear axes are x, so a
// gear point keeps its x under every turn and (y, z) turns about the hinge's (y, z); rotations
// follow the host's convention, y' = y cos a - z sin a, z' = y sin a + z cos a about the
// reference point.
struct PointCase {
    const char* name;
    unsigned Vek2Animations::*anim;
    double state;
    UINT mesh, group;
    VECTOR3 point, expected;
};

const PointCase POINT_CASES[] = {
    // Gear at 0.3: the slides (0 to 0.1) and the 60-degree turns (0.1 to 0.3) are complete, no
    // hinge (from 0.3) has moved, so a slid group is carried by nothing else.
    {"gear 0.3: leg A slide by +0.8 in x", &Vek2Animations::anim_gear, 0.3, 0, 121,
     _V(-5.975322, -12.87959, 5.924746), _V(-5.175322, -12.87959, 5.924746)},
    {"gear 0.3: leg B slide by -0.8 in x", &Vek2Animations::anim_gear, 0.3, 0, 124,
     _V(5.975322, -12.87959, 5.924746), _V(5.175322, -12.87959, 5.924746)},
    // 1 m above leg A's 60-degree hinge (y -12.12737, z 5.270418): (cos 60, sin 60) = (0.5,
    // 0.8660254) from the hinge.
    {"gear 0.3: leg A 60-degree turn complete", &Vek2Animations::anim_gear, 0.3, 0, 138,
     _V(-5.975322, -11.12737, 5.270418), _V(-5.975322, -11.62737, 6.1364434)},
    {"gear 0.3: leg A first hinge not moved", &Vek2Animations::anim_gear, 0.3, 0, 137,
     _V(-5.975322, -6.599161, 5.819563), _V(-5.975322, -6.599161, 5.819563)},
    // Gear at 0.5: leg B's first hinge (0.3 to 0.5) has turned +90: 1 m above the hinge goes to
    // 1 m ahead of it.
    {"gear 0.5: leg B first hinge complete", &Vek2Animations::anim_gear, 0.5, 0, 136,
     _V(5.975322, -6.599161, 5.819563), _V(5.975322, -7.599161, 6.819563)},
    // Leg A's first hinge (0.3 to 1.0) has covered (0.5 - 0.3) / 0.7 = 2/7 of 90, pi/7:
    // 1 m above the hinge (y -7.599161, z 5.819563) goes to (cos, sin)(pi/7) = (0.9009689,
    // 0.4338837) from it.
    {"gear 0.5: leg A two sevenths of its turn", &Vek2Animations::anim_gear, 0.5, 0, 137,
     _V(-5.975322, -6.599161, 5.819563), _V(-5.975322, -6.6981921, 6.2534467)},
    // Leg C's slide at 0.5 is carried by all four hinges, complete. Take the point on the fourth
    // hinge, (y, z) = (-12.87959, 20), slid to x = -0.8; as (y, z) about each hinge:
    //   hinge 4, +90 about (-12.87959, 20): on the axis, stays (-12.87959, 20)
    //   hinge 3, -90 about (-11.08663, 18.382): d = (-1.79296, 1.618) -> (1.618, 1.79296)
    //            gives (-9.46863, 20.17496)
    //   hinge 2, -90 about (-9.723195, 18.368): d = (0.254565, 1.80696) -> (1.80696, -0.254565)
    //            gives (-7.916235, 18.113435)
    //   hinge 1, +90 about (-7.599161, 19.83): d = (-0.317074, -1.716565) -> (1.716565, -0.317074)
    //            gives (-5.882596, 19.512926)
    {"gear 0.5: leg C slide carried by its four hinges", &Vek2Animations::anim_gear, 0.5, 0, 120,
     _V(0, -12.87959, 20), _V(-0.8, -5.882596, 19.512926)},
    // Leg A completes only at 1.0; its slide through its four hinges, the same way from the
    // point on its fourth hinge (-12.87959, 5.924746), slid to x = -5.175322:
    //   hinge 3, -90 about (-11.08663, 4.188457): d = (-1.79296, 1.736289) -> (1.736289, 1.79296)
    //            gives (-9.350341, 5.981417)
    //   hinge 2, -90 about (-9.723195, 4.267385): d = (0.372854, 1.714032) -> (1.714032, -0.372854)
    //            gives (-8.009163, 3.894531)
    //   hinge 1, +90 about (-7.599161, 5.819563): d = (-0.410002, -1.925032)
    //            -> (1.925032, -0.410002)
    //            gives (-5.674129, 5.409561)
    {"gear 1.0: leg A slide carried by its four hinges", &Vek2Animations::anim_gear, 1.0, 0, 121,
     _V(-5.975322, -12.87959, 5.924746), _V(-5.175322, -5.674129, 5.409561)},

    // Legs at 0.5: shifted completely (0 to 0.5), not yet turned (0.5 to 1), on every mesh.
    // Each turn lists the same groups as the shift that carries it; the shift moves them once.
    {"legs 0.5: +x leg shifted", &Vek2Animations::anim_land, 0.5, 0, 101, _V(8, -3.5, 25.5),
     _V(7.1, -5.5, 25.5)},
    {"legs 0.5: +x pad shifted on mesh 2", &Vek2Animations::anim_land, 0.5, 2, 13,
     _V(8, -3.5, 25.5), _V(7.1, -5.5, 25.5)},
    {"legs 0.5: -x pad shifted on mesh 1", &Vek2Animations::anim_land, 0.5, 1, 11,
     _V(-8, -3.5, 25.5), _V(-7.1, -5.5, 25.5)},
    // Legs at 1.0: turned about the pivot, then carried by the shift (the same as turning about
    // the shifted pivot after the shift). Take the point 1 m ahead of the pivot (8, -3.5, 24.5):
    // (8, -3.5, 25.5). The turn is -90 about the unit axis u = (-1, 1, 0)/sqrt 2:
    // d' = d cos a + (u x d) sin a + u (u . d)(1 - cos a) with d = (0, 0, 1),
    // u x d = (1, 1, 0)/sqrt 2, u . d = 0, sin a = -1: d' = (-0.7071068, -0.7071068, 0), so
    // (7.2928932, -4.2071068, 24.5); the shift adds (-0.9, -2, 0).
    {"legs 1.0: +x leg turned and carried by its shift", &Vek2Animations::anim_land, 1.0, 0, 74,
     _V(8, -3.5, 25.5), _V(6.3928932, -6.2071068, 24.5)},
    // The -x leg mirrors it: 1 m ahead of (-8, -3.5, 24.5); u = (-1, -1, 0)/sqrt 2,
    // u x d = (-1, 1, 0)/sqrt 2, d' = (0.7071068, -0.7071068, 0), then the shift (0.9, -2, 0).
    {"legs 1.0: -x pad turned and carried by its shift", &Vek2Animations::anim_land, 1.0, 1, 12,
     _V(-8, -3.5, 25.5), _V(-6.3928932, -6.2071068, 24.5)},

    // Ramp at 0.8: turned the full 85 degrees about x through (0, -8.147032, 26.54688); 1 m
    // above the hinge goes to (cos 85, sin 85) = (0.0871557, 0.9961947) from it.
    {"ramp 0.8: turned 85 degrees", &Vek2Animations::anim_ramp, 0.8, 0, 28,
     _V(0, -7.147032, 26.54688), _V(0, -8.0598763, 27.5430747)},
    // The sliding part (0.8 to 1) has not moved of its own but is carried by the turn.
    {"ramp 0.8: sliding part carried by the turn only", &Vek2Animations::anim_ramp, 0.8, 0, 95,
     _V(0, -7.147032, 26.54688), _V(0, -8.0598763, 27.5430747)},
    // Ramp at 1.0: the slide (0, 3.65, 2.5) turned by 85 too: y = 3.65 cos 85 - 2.5 sin 85 =
    // -2.1723683, z = 3.65 sin 85 + 2.5 cos 85 = 3.8540000, added to the turned point.
    {"ramp 1.0: slide along the turned ramp", &Vek2Animations::anim_ramp, 1.0, 0, 95,
     _V(0, -7.147032, 26.54688), _V(0, -10.2322446, 31.3970747)},
};

TEST(AnimationCatalogue, GroupsReachTheirPositions) {
    vek2test::Vek2World sim;
    VEK2& v = sim.vek2("VEK2-1");
    const vek2sim::VesselDefinition& def = definition(sim, "VEK2-1");
    for (const PointCase& c : POINT_CASES) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(v.SetAnimation(v.animations.*c.anim, c.state));
        expect_vector(vek2sim::animated_point(def, c.mesh, c.group, c.point), c.expected,
                      TOLERANCE);
    }
}

// Deleting a vessel releases its own transforms with it (LeakSanitizer reports any that stay
// behind at exit) and leaves the shared pod transforms to the vessels that remain.
TEST(AnimationCatalogue, DeletingAVesselLeavesTheOthersAnimationsWhole) {
    vek2test::Vek2World sim;
    sim.vek2("VEK2-1");
    VEK2& kept = sim.vek2("VEK2-2");
    ASSERT_TRUE(oapiDeleteVessel(oapiGetObjectByName("VEK2-1")));
    EXPECT_EQ(sim.world.find("VEK2-1"), nullptr);
    const vek2sim::VesselDefinition& def = definition(sim, "VEK2-2");

    // anim_pod[0] at 1: P1's main group turned -20 degrees about u = (1, -1, 0)/sqrt 2 through
    // (8.091, 1.68, -47.065). For d = (0, 0, 1): u x d = (-1, -1, 0)/sqrt 2, u . d = 0, so
    // d' = d cos 20 + (u x d) sin(-20) = (0.2418448, 0.2418448, 0.9396926).
    ASSERT_TRUE(kept.SetAnimation(kept.animations.anim_pod[0], 1.0));
    expect_vector(vek2sim::animated_point(def, 0, 71, _V(8.091, 1.68, -46.065)),
                  _V(8.3328448, 1.9218448, -46.1253074), TOLERANCE);
    // Its own ramp is untouched by the other's deletion (same as the ramp case above).
    ASSERT_TRUE(kept.SetAnimation(kept.animations.anim_ramp, 0.8));
    expect_vector(vek2sim::animated_point(def, 0, 28, _V(0, -7.147032, 26.54688)),
                  _V(0, -8.0598763, 27.5430747), TOLERANCE);
}

}  // namespace
