// VEK2's class set-up as the host holds it right afterwards: the calls in order, every value it
// defined, the handles the vessel keeps, and a second vessel that gets the same definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flight/airfoils.h"
#include "sim/app/inspect.h"
#include "vessel/vek2_fixture.h"

namespace {

// Compares each component exactly, without a tolerance, so a value that went through any rounding
// on its way to the host fails. Zeros of either sign count as equal, which the torque check needs.
// Returning an AssertionResult lets EXPECT_TRUE print both vectors on a mismatch.
testing::AssertionResult same(const VECTOR3& got, const VECTOR3& want) {
    if (got.x == want.x && got.y == want.y && got.z == want.z) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "(" << got.x << ", " << got.y << ", " << got.z << ") instead of (" << want.x << ", "
           << want.y << ", " << want.z << ")";
}

// Works out a x b component by component. The order of the arguments matters, since swapping them
// flips the sign of the result.
VECTOR3 cross(const VECTOR3& a, const VECTOR3& b) {
    return _V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A world with one VEK2 that has just been constructed and set up, nothing more.
class ClassCaps : public ::testing::Test {
protected:
    // Turns a handle kept by the vessel into a position in `def.thrusters`. The thruster groups
    // and exhaust streams store such positions, so the tests compare these numbers and not the
    // handles.
    int host_index(THRUSTER_HANDLE th) const { return def.index_of(th); }

    // These four members must stay in this order: C++ initialises members as declared, and each of
    // the others is drawn from the ones above it. gtest builds a new fixture for each test, so a
    // vessel added in one test is not seen by the next.
    vek2test::Vek2World sim{/*with_sound=*/false};
    vek2sim::Vessel& vessel = sim.create("VEK2-1", "VEK2");
    const vek2sim::VesselDefinition& def = vessel.def;
    // A static_cast does no check at run time. It holds because the vessel was created with the
    // class name "VEK2"; creating another class above would make every use of `vek2` undefined.
    VEK2& vek2 = *static_cast<VEK2*>(vessel.iface);
};

// Counts only. EXPECT lets every wrong count show up in one run, while the tests below assert the
// sizes they index by for themselves.
TEST_F(ClassCaps, HostHoldsEveryPart) {
    EXPECT_EQ(def.meshes.size(), 3u);
    EXPECT_EQ(def.propellants.size(), 1u);
    EXPECT_EQ(def.thrusters.size(), 23u);  // main, retro, hover and 20 attitude thrusters
    EXPECT_EQ(def.groups.size(), 15u);     // 3 engine groups and 12 attitude groups
    EXPECT_EQ(def.streams.size(), 10u);
    EXPECT_EQ(def.airfoils.size(), 2u);
    EXPECT_EQ(def.control_surfaces.size(), 6u);
}

// Expands the table of calls and counts into a flat list of names and compares it with the start
// of the host's log. Whatever the log holds after that belongs to the crew's set-up and is checked
// apart. A call added, dropped or moved in class set-up therefore needs the same change in the
// table.
TEST_F(ClassCaps, CallsComeInSetUpOrder) {
    struct Calls {
        const char* call;
        int times;
    };
    const Calls expected_calls[] = {
        {"ovcInit", 1},
        {"clbkSetClassCaps", 1},
        {"SetSize", 1},
        {"SetEmptyMass", 1},
        {"SetPMI", 1},
        {"SetCW", 1},
        {"SetCrossSections", 1},
        {"SetSurfaceFrictionCoeff", 1},
        {"SetRotDrag", 1},
        {"SetWingAspect", 1},
        {"SetWingEffectiveness", 1},
        {"SetTouchdownPoints", 1},
        {"SetCameraOffset", 1},
        {"EnableTransponder", 1},
        {"oapiLoadMeshGlobal", 1},  // each mesh: loaded, added, given its visibility
        {"AddMesh", 1},
        {"SetMeshVisibilityMode", 1},
        {"oapiLoadMeshGlobal", 1},
        {"AddMesh", 1},
        {"SetMeshVisibilityMode", 1},
        {"oapiLoadMeshGlobal", 1},
        {"AddMesh", 1},
        {"SetMeshVisibilityMode", 1},
        {"oapiRegisterExhaustTexture", 1},
        {"CreatePropellantResource", 1},
        {"CreateThruster", 1},  // main, its group and its exhaust streams
        {"CreateThrusterGroup", 1},
        {"AddExhaustStream", 10},
        {"CreateThruster", 1},  // retro and its group
        {"CreateThrusterGroup", 1},
        {"CreateThruster", 1},  // hover and its group
        {"CreateThrusterGroup", 1},
        {"CreateThruster", 20},  // attitude thrusters, then their groups
        {"CreateThrusterGroup", 12},
        {"CreateAirfoil3", 2},
        {"CreateControlSurface", 6},
    };
    // Each row is repeated `times` times, so {"AddExhaustStream", 10} gives ten equal entries in a
    // row. The whole table comes to 81 names.
    std::vector<std::string> expected;
    for (const Calls& c : expected_calls) expected.insert(expected.end(), c.times, c.call);

    // Meshes and the texture are loaded for the whole module, so their calls are logged with no
    // vessel.
    const std::vector<std::string> calls = sim.world.events().calls();
    // A log entry is the call's name, a blank and its arguments, and only the name is kept:
    // "CreatePropellantResource 60000, -1, 1" becomes "CreatePropellantResource". An entry without
    // a blank is kept whole, because substr accepts npos as a length.
    std::vector<std::string> names;
    for (const std::string& c : calls) names.push_back(c.substr(0, c.find(' ')));
    // The crew's set-up closes class set-up: it creates the airlock's attachment point and then
    // only rewrites its vectors.
    ASSERT_GT(names.size(), expected.size());
    // The tail has to be copied before `names` is cut to the expected length below. The size
    // assertion above ensures that it holds at least one call, which `crew.front()` relies on.
    const std::vector<std::string> crew(names.begin() + static_cast<long>(expected.size()),
                                        names.end());
    // With the tail gone, a mismatch prints just the class set-up calls of both lists.
    names.resize(expected.size());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(crew.front(), "CreateAttachment");
    // Starts at 1 because the first call is the creation checked above. The number printed on
    // failure is the position within the crew's calls, not within the whole log.
    for (std::size_t i = 1; i < crew.size(); ++i) EXPECT_EQ(crew[i], "SetAttachmentParams") << i;

    // Two arguments that the stored definition does not show as given.
    auto logged = [&](const std::string& call) {
        // Matches an entry as a whole, so the arguments must agree to the character, including the
        // blanks after the commas.
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    };
    EXPECT_TRUE(logged("oapiRegisterExhaustTexture Exhaust_ZurOZU"));
    EXPECT_TRUE(logged("CreatePropellantResource 60000, -1, 1"));  // -1: full
}

// The doubles are compared with EXPECT_EQ on purpose: the same literal gives the same double on
// both sides, so the host has to hold exactly the number that class set-up passed.
TEST_F(ClassCaps, PhysicalParameters) {
    EXPECT_EQ(def.size, 52.0);
    EXPECT_EQ(def.empty_mass, 100.0);  // no crew aboard yet
    // Asks for the mass through the simulator's interface as well, so that the stored definition
    // and the value other code would get are known to agree.
    EXPECT_EQ(oapiGetEmptyMass(vessel.handle), 100.0);
    EXPECT_TRUE(same(def.pmi, _V(743.84, 872.38, 148.19)));
    EXPECT_EQ(def.cw[0], 0.09);  // forward
    EXPECT_EQ(def.cw[1], 0.09);  // backward
    EXPECT_EQ(def.cw[2], 2.0);   // lateral
    EXPECT_EQ(def.cw[3], 1.4);   // vertical
    EXPECT_TRUE(same(def.cross_sections, _V(710.54, 2159.34, 207.95)));
    EXPECT_EQ(def.friction[0], 0.0005);
    EXPECT_EQ(def.friction[1], 0.0005);
    EXPECT_TRUE(same(def.rot_drag, _V(0.1, 0.13, 0.04)));
    EXPECT_EQ(def.wing_aspect, 0.7);
    EXPECT_EQ(def.wing_effectiveness, 2.5);
    // One point lies forward on the centre line and two lie aft at x = -1.6 and 1.6, all at the
    // same height. They are compared by index, so exchanging the two aft points fails too.
    EXPECT_TRUE(same(def.touchdown[0], _V(0, -13.2843, 10)));
    EXPECT_TRUE(same(def.touchdown[1], _V(-1.6, -13.2843, -10)));
    EXPECT_TRUE(same(def.touchdown[2], _V(1.6, -13.2843, -10)));
    EXPECT_TRUE(same(def.camera_offset, _V(0, 0, 45.532)));
    EXPECT_TRUE(def.transponder);
}

TEST_F(ClassCaps, OnlyTheMainMeshIsVisibleUntilTheFirstStep) {
    struct Mesh {
        const char* name;
        UINT visibility;
    };
    const Mesh expected[] = {
        {"VEK2E", MESHVIS_ALWAYS}, {"VEK2DPADSON", MESHVIS_NEVER}, {"VEK2DPADSOFF", MESHVIS_NEVER}};
    // Stops the test here on a wrong count, since the loop indexes `def.meshes` by the length of
    // the table.
    ASSERT_EQ(def.meshes.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        // Must be an ASSERT, because the next line reads through the pointer.
        ASSERT_NE(def.meshes[i].mesh, nullptr);
        EXPECT_EQ(def.meshes[i].mesh->name, expected[i].name);
        EXPECT_TRUE(same(def.meshes[i].offset, _V(0, 0, 0)));
        EXPECT_EQ(def.meshes[i].visibility, expected[i].visibility);
    }
    // The vessel keeps mesh indices, which follow the order of the AddMesh calls: 0 is the main
    // mesh, 1 VEK2DPADSON and 2 VEK2DPADSOFF. A mesh added ahead of these would shift both
    // numbers.
    EXPECT_EQ(vek2.handles.mesh_pads_on, 1u);
    EXPECT_EQ(vek2.handles.mesh_pads_off, 2u);
}

TEST_F(ClassCaps, TankAndThrusters) {
    ASSERT_EQ(def.propellants.size(), 1u);
    // The vessel's handle is opaque to it but points at the host's own record, hence the cast
    // before asking for its position. Position 0 is also what each thruster must name as its tank
    // further down.
    EXPECT_EQ(def.index_of(reinterpret_cast<const vek2sim::Propellant*>(vek2.handles.ph_main)), 0);
    EXPECT_EQ(def.propellants[0].max_mass, 60000.0);
    EXPECT_EQ(def.propellants[0].mass, 60000.0);  // created full
    EXPECT_EQ(def.propellants[0].efficiency, 1.0);

    // One row per thruster in creation order. After the three engines come four corners of five
    // thrusters: +x forward, -x forward, +x aft, -x aft. Within a corner the directions run down,
    // up, back, forward and inward, towards x = 0. So th_rcs[k] sits at corner k / 5 with
    // direction k % 5: th_rcs[14] is corner 2, (6, 0, -10), with direction 4, (-1, 0, 0).
    struct Row {
        THRUSTER_HANDLE handle;
        VECTOR3 pos, dir;
        double max0;
    };
    // clang-format off
    const Row expected[] = {
        {vek2.handles.th_main,      _V( 0, 0,   0), _V( 0,  0,  1), 2000000},
        {vek2.handles.th_retro,     _V( 0, 0,   0), _V( 0,  0, -1), 2000000},
        {vek2.handles.th_hover,     _V( 0, 0,   0), _V( 0,  1,  0), 1000000},
        {vek2.handles.th_rcs[0],    _V( 6, 0,  10), _V( 0, -1,  0), 750000},
        {vek2.handles.th_rcs[1],    _V( 6, 0,  10), _V( 0,  1,  0), 750000},
        {vek2.handles.th_rcs[2],    _V( 6, 0,  10), _V( 0,  0, -1), 750000},
        {vek2.handles.th_rcs[3],    _V( 6, 0,  10), _V( 0,  0,  1), 750000},
        {vek2.handles.th_rcs[4],    _V( 6, 0,  10), _V(-1,  0,  0), 750000},
        {vek2.handles.th_rcs[5],    _V(-6, 0,  10), _V( 0, -1,  0), 750000},
        {vek2.handles.th_rcs[6],    _V(-6, 0,  10), _V( 0,  1,  0), 750000},
        {vek2.handles.th_rcs[7],    _V(-6, 0,  10), _V( 0,  0, -1), 750000},
        {vek2.handles.th_rcs[8],    _V(-6, 0,  10), _V( 0,  0,  1), 750000},
        {vek2.handles.th_rcs[9],    _V(-6, 0,  10), _V( 1,  0,  0), 750000},
        {vek2.handles.th_rcs[10],   _V( 6, 0, -10), _V( 0, -1,  0), 750000},
        {vek2.handles.th_rcs[11],   _V( 6, 0, -10), _V( 0,  1,  0), 750000},
        {vek2.handles.th_rcs[12],   _V( 6, 0, -10), _V( 0,  0, -1), 750000},
        {vek2.handles.th_rcs[13],   _V( 6, 0, -10), _V( 0,  0,  1), 750000},
        {vek2.handles.th_rcs[14],   _V( 6, 0, -10), _V(-1,  0,  0), 750000},
        {vek2.handles.th_rcs[15],   _V(-6, 0, -10), _V( 0, -1,  0), 750000},
        {vek2.handles.th_rcs[16],   _V(-6, 0, -10), _V( 0,  1,  0), 750000},
        {vek2.handles.th_rcs[17],   _V(-6, 0, -10), _V( 0,  0, -1), 750000},
        {vek2.handles.th_rcs[18],   _V(-6, 0, -10), _V( 0,  0,  1), 750000},
        {vek2.handles.th_rcs[19],   _V(-6, 0, -10), _V( 1,  0,  0), 750000},
    };
    // clang-format on
    ASSERT_EQ(def.thrusters.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(testing::Message() << "thruster " << i);
        // The three engines come first, so th_rcs[k] has to be at position k + 3.
        EXPECT_EQ(host_index(expected[i].handle), static_cast<int>(i));  // creation order
        const vek2sim::Thruster& t = def.thrusters[i];
        EXPECT_TRUE(same(t.pos, expected[i].pos));
        EXPECT_TRUE(same(t.dir, expected[i].dir));
        // The full thrust is held in a list beside the thrusters, matched to them by index.
        EXPECT_EQ(def.thruster_max0[i], expected[i].max0);
        EXPECT_EQ(t.isp0, 5000000.0);
        EXPECT_EQ(t.isp_ref, 0.0);
        EXPECT_EQ(t.p_ref, 101400.0);
        EXPECT_EQ(t.propellant, 0);
    }
}

TEST_F(ClassCaps, EnginesEachFormAGroupOfOneAndGiveNoTorque) {
    struct Engine {
        THRUSTER_HANDLE handle;
        THGROUP_TYPE group;
    };
    const Engine engines[] = {{vek2.handles.th_main, THGROUP_MAIN},
                              {vek2.handles.th_retro, THGROUP_RETRO},
                              {vek2.handles.th_hover, THGROUP_HOVER}};
    // Relies on the engine groups being the first three, in the order main, retro, hover.
    for (std::size_t i = 0; i < std::size(engines); ++i) {
        SCOPED_TRACE(testing::Message() << "group " << engines[i].group);
        const vek2sim::ThrusterGroup& g = def.groups[i];
        EXPECT_EQ(g.type, engines[i].group);
        // Comparing whole lists also fails on a second member. As EXPECT carries on after a
        // mismatch, the reads below use `at(0)`, which throws on an empty group where `[0]` would
        // be undefined.
        EXPECT_EQ(g.thrusters, std::vector<int>{host_index(engines[i].handle)});
        // Torque r x F of the engine at full thrust.
        const vek2sim::Thruster& t = def.thrusters[static_cast<std::size_t>(g.thrusters.at(0))];
        const double max0 = def.thruster_max0[static_cast<std::size_t>(g.thrusters.at(0))];
        const VECTOR3 force = _V(t.dir.x * max0, t.dir.y * max0, t.dir.z * max0);
        // Each engine sits at the origin, so r is zero and so is r x F. For the retro engine the x
        // component is 0 * -2000000 - 0 * 0, which is -0.0, and `same` takes that as 0.
        EXPECT_TRUE(same(cross(t.pos, force), _V(0, 0, 0)));
    }
}

TEST_F(ClassCaps, AttitudeGroupsInOrder) {
    // Rotation groups pair opposite pushes so that the forces cancel and a torque is left: pitch
    // up fires 1 and 6 upwards at the front, 10 and 15 downwards at the rear. Translation groups
    // push one way from places balanced about the centre, so the torques cancel: right fires 9 and
    // 19, at z = 10 and -10.
    struct Group {
        THGROUP_TYPE type;
        std::vector<int> rcs;  // th_rcs indices
    };
    // clang-format off
    const Group expected[] = {
        {THGROUP_ATT_PITCHUP,   {1, 6, 10, 15}},
        {THGROUP_ATT_PITCHDOWN, {0, 5, 11, 16}},
        {THGROUP_ATT_YAWRIGHT,  {8, 18, 2, 12}},
        {THGROUP_ATT_YAWLEFT,   {3, 13, 7, 17}},
        {THGROUP_ATT_BANKRIGHT, {0, 6, 10, 16}},
        {THGROUP_ATT_BANKLEFT,  {1, 5, 11, 15}},
        {THGROUP_ATT_RIGHT,     {9, 19}},
        {THGROUP_ATT_LEFT,      {4, 14}},
        {THGROUP_ATT_DOWN,      {0, 5, 10, 15}},
        {THGROUP_ATT_UP,        {1, 6, 11, 16}},
        {THGROUP_ATT_FORWARD,   {3, 8, 13, 18}},
        {THGROUP_ATT_BACK,      {2, 7, 12, 17}},
    };
    // clang-format on
    constexpr std::size_t first = 3;  // after the three engine groups
    ASSERT_EQ(def.groups.size(), first + std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(testing::Message() << "group type " << expected[i].type);
        std::vector<int> members;
        // Translates th_rcs indices into host positions: pitch up's {1, 6, 10, 15} becomes {4, 9,
        // 13, 18}. The order within a group is compared as well as its members.
        for (int k : expected[i].rcs) members.push_back(host_index(vek2.handles.th_rcs[k]));
        EXPECT_EQ(def.groups[first + i].type, expected[i].type);
        EXPECT_EQ(def.groups[first + i].thrusters, members);
    }
}

// By the direction the host holds for each attitude thruster: a vertical one serves pitch, bank
// and up or down; a fore-aft one yaw and forward or back; a lateral one only left or right.
TEST_F(ClassCaps, AttitudeThrustersBelongToGroupsByTheirDirection) {
    for (int k = 0; k < 20; ++k) {
        const int index = host_index(vek2.handles.th_rcs[k]);
        // A negative index would turn into a huge number in the cast below and read far outside
        // the list, so the test stops here.
        ASSERT_GE(index, 0);
        const VECTOR3& dir = def.thrusters[static_cast<std::size_t>(index)].dir;
        // Each direction has a single non-zero component, which settles the case. th_rcs[0] points
        // down and serves pitch down, bank right and down, so 3; th_rcs[2] points back and serves
        // yaw right and back, so 2; th_rcs[4] points sideways and serves left alone, so 1.
        const int expected = dir.y != 0 ? 3 : dir.z != 0 ? 2 : 1;
        int groups = 0;
        // Goes through the engine groups too and counts every occurrence, so an attitude thruster
        // put in an engine group, or listed twice in one group, makes the sum too high.
        for (const vek2sim::ThrusterGroup& g : def.groups)
            groups += static_cast<int>(std::count(g.thrusters.begin(), g.thrusters.end(), index));
        EXPECT_EQ(groups, expected) << "th_rcs " << k;
    }
}

TEST_F(ClassCaps, ExhaustStreamsFollowTheMainEngineWithTheSharedLook) {
    // Five pairs mirrored across x = 0.
    // clang-format off
    const VECTOR3 expected[] = {
        _V( 11,    2.4,   -47.1),  _V(-11,    2.4,   -47.1),
        _V( 11,    2.4,   -38.8),  _V(-11,    2.4,   -38.8),
        _V( 10,    9.43,    6.366), _V(-10,    9.43,    6.366),
        _V(  4,    6.931,   6.366), _V( -4,    6.931,   6.366),
        _V( 12.38, 2.61,   43.923), _V(-12.38, 2.61,   43.923),
    };
    // clang-format on
    const SURFHANDLE texture = oapiRegisterExhaustTexture("Exhaust_ZurOZU");
    // Without this, a failed registration could go unnoticed: null textures in the streams would
    // equal a null handle here. The comparison at the end of the loop also expects a repeated
    // registration of one name to return the handle that set-up received.
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(def.streams.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(testing::Message() << "stream " << i);
        const vek2sim::ExhaustStream& s = def.streams[i];
        EXPECT_EQ(s.thruster, host_index(vek2.handles.th_main));
        EXPECT_TRUE(same(s.pos, expected[i]));
        // `look` is read only once the host has confirmed that the stream was given one.
        ASSERT_TRUE(s.has_look);
        const PARTICLESTREAMSPEC& p = s.look;
        EXPECT_EQ(p.flags, 0u);
        EXPECT_EQ(p.srcsize, 4.0);
        EXPECT_EQ(p.srcrate, 10.0);
        EXPECT_EQ(p.v0, 10.0);
        EXPECT_EQ(p.srcspread, 2.0);
        EXPECT_EQ(p.lifetime, 0.4);
        EXPECT_EQ(p.growthrate, 2.0);
        EXPECT_EQ(p.atmslowdown, 0.1);
        EXPECT_EQ(p.ltype, PARTICLESTREAMSPEC::DIFFUSE);
        EXPECT_EQ(p.levelmap, PARTICLESTREAMSPEC::LVL_SQRT);
        EXPECT_EQ(p.lmin, 0.0);
        EXPECT_EQ(p.lmax, 1.0);
        EXPECT_EQ(p.atmsmap, PARTICLESTREAMSPEC::ATM_PLOG);
        EXPECT_EQ(p.amin, 0.01);
        EXPECT_EQ(p.amax, 1.0);
        EXPECT_EQ(p.tex, texture);
    }
}

TEST_F(ClassCaps, AirfoilsAndControlSurfaces) {
    ASSERT_EQ(def.airfoils.size(), 2u);
    const vek2sim::Airfoil& v = def.airfoils[0];
    EXPECT_EQ(v.align, LIFT_VERTICAL);
    EXPECT_TRUE(same(v.ref, _V(0, 0, -2.1)));
    // Compares function addresses, so the two airfoils cannot have their coefficient functions
    // exchanged unnoticed.
    EXPECT_EQ(v.cf, &VLiftCoeff);
    EXPECT_EQ(v.context, nullptr);
    EXPECT_EQ(v.chord, 13.6);
    EXPECT_EQ(v.area, 113.0);
    EXPECT_EQ(v.aspect, 2.04);
    const vek2sim::Airfoil& h = def.airfoils[1];
    EXPECT_EQ(h.align, LIFT_HORIZONTAL);
    EXPECT_TRUE(same(h.ref, _V(0, 0, -17)));
    EXPECT_EQ(h.cf, &HLiftCoeff);
    EXPECT_EQ(h.context, nullptr);
    EXPECT_EQ(h.chord, 3.0);
    EXPECT_EQ(h.area, 25.0);
    EXPECT_EQ(h.aspect, 1.0);

    // The two ailerons share area and lift change and differ in side and axis: x = 15 goes with
    // XPOS and x = -15 with XNEG. The rows are in creation order, so the pair cannot be listed the
    // other way round.
    struct Surface {
        AIRCTRL_TYPE type;
        double area, dcl;
        VECTOR3 ref;
        int axis;
    };
    // clang-format off
    const Surface expected[] = {
        {AIRCTRL_ELEVATOR,     10, 0.4, _V(  0, 0, -15), AIRCTRL_AXIS_XPOS},
        {AIRCTRL_RUDDER,        5, 0.2, _V(  0, 2, -15), AIRCTRL_AXIS_YPOS},
        {AIRCTRL_AILERON,      10, 0.5, _V( 15, 0, -15), AIRCTRL_AXIS_XPOS},
        {AIRCTRL_AILERON,      10, 0.5, _V(-15, 0, -15), AIRCTRL_AXIS_XNEG},
        {AIRCTRL_ELEVATORTRIM,  2, 0.3, _V(  0, 0, -15), AIRCTRL_AXIS_XPOS},
        {AIRCTRL_FLAP,         24, 1.5, _V(  0, 0,  -1), AIRCTRL_AXIS_XPOS},
    };
    // clang-format on
    ASSERT_EQ(def.control_surfaces.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(testing::Message() << "control surface " << i);
        const vek2sim::ControlSurface& c = def.control_surfaces[i];
        EXPECT_EQ(c.type, expected[i].type);
        EXPECT_EQ(c.area, expected[i].area);
        EXPECT_EQ(c.dcl, expected[i].dcl);
        EXPECT_TRUE(same(c.ref, expected[i].ref));
        EXPECT_EQ(c.axis, expected[i].axis);
        EXPECT_EQ(c.anim, 0xFFFFFFFFu);  // no animation follows the surface
    }
}

TEST_F(ClassCaps, SecondVesselGetsTheSameDefinitionAndTheFirstTexture) {
    // Copied before the second vessel exists, so the checks below compare both vessels with the
    // handle from the first set-up.
    const SURFHANDLE first_texture = def.streams[0].look.tex;
    ASSERT_NE(first_texture, nullptr);
    vek2sim::Vessel& second = sim.create("VEK2-2", "VEK2");
    const VEK2& vek2b = *static_cast<VEK2*>(second.iface);

    // Compares the two descriptions as wholes, so a difference anywhere in them fails.
    EXPECT_EQ(vek2sim::describe_vessel(second), vek2sim::describe_vessel(vessel));
    const vek2sim::VesselDefinition* both[] = {&def, &second.def};
    for (const vek2sim::VesselDefinition* d : both) {
        // Covers the first vessel as well, which shows that setting up the second did not replace
        // the texture in its streams.
        for (const vek2sim::ExhaustStream& s : d->streams) EXPECT_EQ(s.look.tex, first_texture);
        ASSERT_EQ(d->airfoils.size(), 2u);
        EXPECT_EQ(d->airfoils[0].cf, &VLiftCoeff);
        EXPECT_EQ(d->airfoils[1].cf, &HLiftCoeff);
    }
    // Each vessel keeps handles to its own records.
    EXPECT_NE(vek2b.handles.th_main, vek2.handles.th_main);
    EXPECT_NE(vek2b.handles.ph_main, vek2.handles.ph_main);
    // Positions count from 0 within each vessel's own definition: three engines and then
    // th_rcs[19] give 3 + 19 = 22, whatever the first vessel holds.
    EXPECT_EQ(second.def.index_of(vek2b.handles.th_rcs[19]), 22);
}

}  // namespace
