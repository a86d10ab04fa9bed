// The shipped meshes: glTF 2.0 files that a browser loads, holding every group that an
// animation of VEK2 moves in the mesh the animation names, at the hinge or pivot it turns
// about, so that each animation moves its own part; the pods at their exhaust streams; the
// vessel standing on its touchdown plane; and a figure for every suit of the crew vessel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "animation/catalogue.h"
#include "crew/crew_tables.h"
#include "host/ascii.h"
#include "sim/core/animation_eval.h"
#include "sim/core/vecmath.h"
#include "tools/gltf_check.h"
#include "vessel/vek2_fixture.h"

namespace {

namespace fs = std::filesystem;
using vek2test::Bounds;
using vek2test::GltfMesh;
using vek2test::read_gltf;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file of the host's mesh NAME in the built simulator folder: meshes/NAME.gltf, backslashes
// as separators, each component matched ignoring case as the platform matches host names.
fs::path mesh_path(const std::string& name) {
    fs::path at = VEK2_TEST_ROOT;
    std::string rest = "meshes/" + name + ".gltf";
    std::replace(rest.begin(), rest.end(), '\\', '/');
    size_t start = 0;
    while (start <= rest.size()) {
        const size_t end = std::min(rest.find('/', start), rest.size());
        const std::string part = rest.substr(start, end - start);
        fs::path next = at / part;
        if (!fs::exists(next) && fs::is_directory(at))
            for (const fs::directory_entry& e : fs::directory_iterator(at))
                if (ascii::equals_ignoring_case(e.path().filename().string(), part))
                    next = e.path();
        at = next;
        start = end + 1;
    }
    return at;
}

GltfMesh load(const std::string& name) {
    const fs::path path = mesh_path(name);
    GltfMesh m = read_gltf(read_text(path));
    EXPECT_EQ(m.error, "") << path;
    return m;
}

// A part is at its hinge when its box, grown by this much, meets the hinge's axis.
constexpr double AT_HINGE = 0.25;  // m
// A part moves visibly when a corner of its box moves this far.
constexpr double VISIBLE = 0.2;  // m

class Vek2Meshes : public ::testing::Test {
protected:
    Vek2Meshes() : vek2(world.vek2("VEK2-1")), def(world.def(vek2)) {
        for (const vek2sim::MeshEntry& m : def.meshes) mesh.push_back(load(m.mesh->name));
    }
    vek2test::Vek2World world{false, false};
    VEK2& vek2;
    vek2sim::VesselDefinition& def;
    std::vector<GltfMesh> mesh;  // by the index at which class set-up added them
};

TEST(GltfCheck, EveryShippedMeshFileIsGltf2) {
    int files = 0;
    for (const fs::directory_entry& e :
         fs::recursive_directory_iterator(VEK2_TEST_ROOT "/meshes")) {
        if (e.path().extension() != ".gltf") continue;
        ++files;
        const GltfMesh m = read_gltf(read_text(e.path()));
        EXPECT_EQ(m.error, "") << e.path();
        EXPECT_FALSE(m.groups.empty()) << e.path();
    }
    // VEK2's three meshes and the crew vessel's seven suits.
    EXPECT_EQ(files, 10);
}

// The checker finds the faults a loader would trip on, each in a copy of a shipped file.
TEST(GltfCheck, FindsBrokenFiles) {
    const std::string good = read_text(mesh_path("VEK2DPADSON"));
    ASSERT_EQ(read_gltf(good).error, "");
    struct Case {
        const char* name;
        std::string from, to;
        const char* error;
    };
    const std::string uri = "base64,";
    const size_t data = good.find(uri) + uri.size();
    const Case cases[] = {
        {"another version", "\"version\":\"2.0\"", "\"version\":\"1.0\"",
         "asset.version is not 2.0"},
        {"a buffer cut short", good.substr(data, 8), "",
         "a buffer's byteLength is not the length of its data"},
        {"a mesh in place of a group", "{\"name\":\"group 1\"", "{\"name\":\"group 7\"",
         "node 1 is not group 1"},
        {"a bound off the data", "\"min\":[", "\"min\":[-99,",
         "POSITION min or max is not the data's"},
        {"not JSON", "\"scene\":0,", "\"scene\":0,,", ""},
    };
    for (const Case& c : cases) {
        std::string text = good;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.name;
        text.replace(at, c.from.size(), c.to);
        const std::string error = read_gltf(text).error;
        EXPECT_NE(error, "") << c.name;
        if (*c.error) {
            EXPECT_EQ(error, c.error) << c.name;
        }
    }
}

TEST_F(Vek2Meshes, AreTheThreeMeshesClassSetUpLoads) {
    ASSERT_EQ(def.meshes.size(), 3u);
    EXPECT_EQ(def.meshes[animation::MESH_MAIN].mesh->name, "VEK2E");
    EXPECT_EQ(def.meshes[animation::MESH_PADS_ON].mesh->name, "VEK2DPADSON");
    EXPECT_EQ(def.meshes[animation::MESH_PADS_OFF].mesh->name, "VEK2DPADSOFF");
}

// Every component as the host holds it: its groups are in the mesh it names, and each touches
// the axis it turns about (a slide, the axis of the turn that carries it).
TEST_F(Vek2Meshes, HoldEveryAnimatedGroupAtItsHinge) {
    int checked = 0;
    for (const vek2sim::AnimationComponent& c : def.components) {
        const MGROUP_TRANSFORM& t = *c.trans;
        const std::string where =
            "animation " + std::to_string(c.anim) + " component " + std::to_string(c.index);
        ASSERT_LT(t.mesh, mesh.size()) << where;
        const MGROUP_ROTATE* turn = nullptr;
        if (t.Type() == MGROUP_TRANSFORM::ROTATE) {
            turn = static_cast<const MGROUP_ROTATE*>(&t);
        } else if (c.parent >= 0) {
            const MGROUP_TRANSFORM& p = *def.components[static_cast<size_t>(c.parent_id)].trans;
            if (p.Type() == MGROUP_TRANSFORM::ROTATE) turn = static_cast<const MGROUP_ROTATE*>(&p);
        }
        for (UINT i = 0; i < t.ngrp; ++i) {
            const UINT g = t.grp[i];
            auto it = mesh[t.mesh].groups.find(g);
            ASSERT_NE(it, mesh[t.mesh].groups.end())
                << where << ": no group " << g << " in mesh " << t.mesh;
            ++checked;
            if (turn) {
                EXPECT_TRUE(it->second.meets_line(turn->ref, turn->axis, AT_HINGE))
                    << where << ": group " << g << " of mesh " << t.mesh
                    << " is away from its hinge (" << turn->ref.x << ", " << turn->ref.y << ", "
                    << turn->ref.z << ")";
            }
        }
    }
    // 68 pod animations x 3 meshes, 21 gear, 3 x 4 leg groups in the main mesh and 2 x 8 in
    // the pad meshes, 3 ramp: 204 + 21 + 12 + 16 + 3.
    EXPECT_EQ(checked, 204 + 21 + 12 + 16 + 3);
}

// A component carried by another moves a part joined to the carrier's: the gear's members
// meet at their hinges, the slides ride on their feet, the ramp's second part on the ramp.
TEST_F(Vek2Meshes, JoinEveryCarriedPartToItsCarrier) {
    int joined = 0;
    for (const vek2sim::AnimationComponent& c : def.components) {
        if (c.parent < 0) continue;
        const MGROUP_TRANSFORM& t = *c.trans;
        const MGROUP_TRANSFORM& p = *def.components[static_cast<size_t>(c.parent_id)].trans;
        for (UINT i = 0; i < t.ngrp; ++i) {
            const Bounds& part = mesh[t.mesh].groups.at(t.grp[i]);
            double gap = 1e9;
            for (UINT k = 0; k < p.ngrp; ++k) {
                Bounds carrier = mesh[p.mesh].groups.at(p.grp[k]);
                for (const VECTOR3& corner : part.corners()) carrier.add(corner);
                // The two boxes meet when the box around both is no wider than the two side
                // by side, along every axis.
                const Bounds& own = mesh[p.mesh].groups.at(p.grp[k]);
                double apart = 0;
                for (int a = 0; a < 3; ++a)
                    apart = std::max(apart, (carrier.hi.data[a] - carrier.lo.data[a]) -
                                                (own.hi.data[a] - own.lo.data[a]) -
                                                (part.hi.data[a] - part.lo.data[a]));
                gap = std::min(gap, apart);
            }
            ++joined;
            EXPECT_LT(gap, AT_HINGE)
                << "animation " << c.anim << " component " << c.index << ": group " << t.grp[i]
                << " of mesh " << t.mesh << " is " << gap << " m from what carries it";
        }
    }
    // Gear: 21 rows but the three first hinges; legs: the turns' groups, carried by their
    // slides (3 + 2 + 2 on each side); ramp: the slide. 18 + 14 + 1.
    EXPECT_EQ(joined, 18 + 14 + 1);
}

// At the end of each animation, with the others at rest, a corner of every group it names has
// moved visibly.
TEST_F(Vek2Meshes, EachAnimationVisiblyMovesItsOwnParts) {
    for (size_t a = 0; a < def.animations.size(); ++a) {
        for (double& other : def.animation_states) other = 0;
        def.animation_states[a] = 1;
        for (const vek2sim::AnimationComponent* c : def.components_of(static_cast<UINT>(a)))
            for (UINT i = 0; i < c->trans->ngrp; ++i) {
                const UINT m = c->trans->mesh, g = c->trans->grp[i];
                double moved = 0;
                for (const VECTOR3& p : mesh[m].groups.at(g).corners())
                    moved = std::max(moved, vek2sim::length(vek2sim::sub(
                                                vek2sim::animated_point(def, m, g, p), p)));
                EXPECT_GT(moved, VISIBLE)
                    << "animation " << a << ", group " << g << " of mesh " << m;
            }
    }
}

// "Pods around their thrusters": every exhaust stream leaves from a pod of the main mesh.
TEST_F(Vek2Meshes, PutEveryExhaustStreamAtAPod) {
    ASSERT_EQ(def.streams.size(), 10u);
    for (const vek2sim::ExhaustStream& s : def.streams) {
        double nearest = 1e9;
        for (const animation::PodRow& p : animation::POD_ROWS)
            nearest = std::min(nearest,
                               mesh[animation::MESH_MAIN].groups.at(p.main_group).distance(s.pos));
        EXPECT_LT(nearest, 1e-3) << "stream at (" << s.pos.x << ", " << s.pos.y << ", " << s.pos.z
                                 << ")";
    }
}

// The gear's feet reach the touchdown plane (y = -13.2843 m) and nothing reaches below it.
TEST_F(Vek2Meshes, StandOnTheTouchdownPlane) {
    double lowest = 1e9;
    for (const auto& [g, box] : mesh[animation::MESH_MAIN].groups)
        lowest = std::min(lowest, box.lo.y);
    EXPECT_NEAR(lowest, -13.2843, 1e-4);
}

// The gear as the vessel shows it: extended, its feet stand on the touchdown plane; retracted,
// every member is folded up under the hull, no lower than half a metre below the gear's upper
// hinges (y = -7.5992 m: the beams, 1.1 m thick, lie slanted and reach less than their half
// thickness of 0.55 m under their hinges, and the lowest folded hinge is leg A's third at about
// -7.41 m), from a fresh vessel and after G and 3.4 s.
TEST_F(Vek2Meshes, ShowTheGearDownWhenExtendedAndFoldedWhenRetracted) {
    auto lowest_gear_point = [&] {
        double lowest = 1e9;
        for (const animation::GearRow& row : animation::GEAR_ROWS) {
            const UINT g = row.groups.index[0];
            for (const VECTOR3& p : mesh[animation::MESH_MAIN].groups.at(g).corners())
                lowest =
                    std::min(lowest, vek2sim::animated_point(def, animation::MESH_MAIN, g, p).y);
        }
        return lowest;
    };
    const double upper_hinges = animation::GEAR_ROWS[0].ref_or_shift.y;
    EXPECT_GT(lowest_gear_point(), upper_hinges - 0.5) << "a fresh vessel's gear is retracted";

    press_key(world.world, OAPI_KEY_G, false, false);
    for (int i = 0; i < 35; ++i) world.world.step(0.1);  // 0.03 a step: out on the 34th
    ASSERT_EQ(vek2.gear_status, DOOR_OPEN);
    EXPECT_NEAR(lowest_gear_point(), -13.2843, 1e-4);

    press_key(world.world, OAPI_KEY_G, false, false);
    for (int i = 0; i < 35; ++i) world.world.step(0.1);
    ASSERT_EQ(vek2.gear_status, DOOR_CLOSED);
    EXPECT_GT(lowest_gear_point(), upper_hinges - 0.5);
}

// One figure for every suit that the crew's function codes name, standing on the crew vessel's
// touchdown plane (y = -0.9 m) and as tall as twice its size (2 x 0.9 m).
TEST(CrewMeshes, StandForEverySuit) {
    std::vector<std::string> suits = {crew::PASSENGER_ENTRY.mesh};
    for (const crew::CrewIdRow& row : crew::BUILTIN_FUNCTION_CODES) suits.push_back(row.mesh);
    for (const std::string& suit : suits) {
        const GltfMesh m = load(suit);
        ASSERT_FALSE(m.groups.empty()) << suit;
        Bounds all;
        for (const auto& [g, box] : m.groups) {
            all.add(box.lo);
            all.add(box.hi);
        }
        EXPECT_NEAR(all.lo.y, -0.9, 1e-6) << suit;
        EXPECT_NEAR(all.hi.y, 0.9, 1e-6) << suit;
    }
}

}  // namespace
