// vek2sim inspect: the class definition as JSON, read back with a strict JSON reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/types.h"
#include "sim_run.h"
#include "support/json_reader.h"

namespace {

using vek2test::Json;

Json inspect_class(const vek2test::SimFolder& f, const std::string& class_name) {
    vek2test::RunResult r = f.run("inspect " + class_name + " --root root");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Json j;
    size_t at = 0;
    EXPECT_TRUE(vek2test::JsonReader::parse(r.out, j, at)) << "not JSON at offset " << at << ":\n"
                                                           << r.out;
    return j;
}

TEST(Inspect, PrintsTheWholeClassDefinition) {
    vek2test::SimFolder f;
    Json j = inspect_class(f, "VEK2");
    EXPECT_EQ(j["class"].text, "VEK2");
    EXPECT_EQ(j["module"].text, "VEK1A");
    EXPECT_EQ(j["size"].number, 52.0);
    EXPECT_EQ(j["empty_mass"].number, 100.0);
    EXPECT_EQ(j["pmi"][1].number, 872.38);
    EXPECT_EQ(j["camera_offset"][2].number, 45.532);
    ASSERT_EQ(j["meshes"].size(), 3u);
    EXPECT_EQ(j["meshes"][0]["name"].text, "VEK2E");
    EXPECT_EQ(j["meshes"][1]["name"].text, "VEK2DPADSON");
    EXPECT_EQ(j["meshes"][2]["name"].text, "VEK2DPADSOFF");
    EXPECT_EQ(j["meshes"][0]["visibility"].number, 3);  // shown always
    EXPECT_EQ(j["meshes"][1]["visibility"].number, 0);  // both pad meshes hidden until a step
    EXPECT_EQ(j["meshes"][2]["visibility"].number, 0);
    ASSERT_EQ(j["propellants"].size(), 1u);
    EXPECT_EQ(j["propellants"][0]["max_mass"].number, 60000.0);
    EXPECT_EQ(j["thrusters"].size(), 23u);
    EXPECT_EQ(j["thrusters"][0]["max0"].number, 2000000.0);
    EXPECT_EQ(j["thrusters"][0]["isp"].number, 5000000.0);
    EXPECT_EQ(j["thrusters"][0]["p_ref"].number, 101400.0);
    EXPECT_EQ(j["thrusters"][0]["propellant"].number, 0);
    EXPECT_EQ(j["thruster_groups"].size(), 15u);
    EXPECT_EQ(j["exhaust_streams"].size(), 10u);
    EXPECT_EQ(j["airfoils"].size(), 2u);
    EXPECT_EQ(j["control_surfaces"].size(), 6u);
    EXPECT_EQ(j["control_surfaces"][0]["anim"].kind, Json::NUL);  // no animation follows it

    ASSERT_EQ(j["animations"].size(), 71u);
    size_t components = 0, rotations = 0, translations = 0, with_parent = 0;
    for (size_t k = 0; k < j["animations"].size(); ++k) {
        const Json& a = j["animations"][k];
        // All at rest but the gear (animation 68), which is folded up while it is retracted.
        EXPECT_EQ(a["state"].number, k == 68 ? 1.0 : 0.0) << "animation " << k;
        for (const Json& c : a["components"].items) {
            ++components;
            rotations += c["rotate"].kind == Json::OBJECT;
            translations += c["translate"].kind == Json::OBJECT;
            with_parent += c["parent"].kind == Json::NUMBER;
        }
    }
    EXPECT_EQ(components, 239u);
    // Pods 204 + gear 15 + legs 6 + ramp 1 turn; gear 6, legs 6 and ramp 1 slide.
    EXPECT_EQ(rotations, 226u);
    EXPECT_EQ(translations, 13u);
    // Gear: every component but the three first hinges; legs: the six turns; ramp: the slide.
    EXPECT_EQ(with_parent, 18u + 6u + 1u);
    // The crew's airlock, advertised to other vessels: for children, id "UMmu", closed, with the
    // box -7..4, -5..3, -10..10 and 15 free seats.
    ASSERT_EQ(j["attachments"].size(), 1u);
    const Json& airlock = j["attachments"][0];
    EXPECT_EQ(airlock["id"].text, "UMmu");
    ASSERT_EQ(airlock["pos"].items.size(), 3u);
    EXPECT_EQ(airlock["to_parent"].kind, Json::BOOL);
    EXPECT_FALSE(airlock["to_parent"].b);
    EXPECT_EQ(airlock["pos"][0].number, -7.0);
    EXPECT_EQ(airlock["dir"][2].number, 10.0);
    EXPECT_EQ(airlock["rot"][0].number, 0.0);
    EXPECT_EQ(airlock["rot"][2].number, 15.0);
}

// The example classes that their files alone define, against the closed forms their comments
// work out: a solid ball's pmi 2/5 r^2, a solid box's (b^2 + c^2) / 12, a solid cylinder's r^2 / 2
// about its axis and (3 r^2 + L^2) / 12 across; a ball's size its radius, a box's and a
// cylinder's half their diagonal; cross sections a disc's pi r^2 or a face's area. The files
// give them to six or more decimals.
TEST(Inspect, ShowsTheFiguresOfTheClassesThatTheirFilesDefine) {
    struct Case {
        const char* name;
        double mass, size;
        VECTOR3 pmi;
        double cw[4];
        VECTOR3 cross_sections;
        double static_friction, sliding_friction;
        VECTOR3 touchdown0;  // the first touchdown point
        double tank;         // 0: none
    };
    const double pi = 3.14159265358979;
    const Case cases[] = {
        // A ball of 1 m radius; a sphere's cw 0.47; the default friction.
        {"Sphere",
         100,
         1,
         _V(0.4, 0.4, 0.4),
         {0.47, 0.47, 0.47, 0.47},
         _V(pi, pi, pi),
         0.5,
         0.5,
         _V(0, -1, 0.5),
         0},
        // A 1 x 2 x 3 m box; a cube face's cw 1.05; rubber on concrete, 1.0 and 0.8.
        {"Brick",
         600,
         std::sqrt(14.0) / 2,
         _V(13.0 / 12, 10.0 / 12, 5.0 / 12),
         {1.05, 1.05, 1.05, 1.05},
         _V(2 * 3, 1 * 3, 1 * 2),
         1.0,
         0.8,
         _V(0, -1, 1.5),
         0},
        // A cylinder of 1 m radius and 10 m long, standing on its tail.
        {"Rocket",
         1000,
         std::sqrt(26.0),
         _V(103.0 / 12, 103.0 / 12, 0.5),
         {0.5, 0.82, 1.2, 1.2},
         _V(20, 20, pi),
         0.5,
         0.5,
         _V(0, 1, -5),
         9000},
    };
    vek2test::SimFolder f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json j = inspect_class(f, c.name);
        EXPECT_EQ(j["class"].text, c.name);
        EXPECT_EQ(j["module"].kind, Json::NUL);  // no module: the simulator's own vessel
        EXPECT_EQ(j["empty_mass"].number, c.mass);
        EXPECT_NEAR(j["size"].number, c.size, 1e-6);
        EXPECT_NEAR(j["pmi"][0].number, c.pmi.x, 1e-6);
        EXPECT_NEAR(j["pmi"][1].number, c.pmi.y, 1e-6);
        EXPECT_NEAR(j["pmi"][2].number, c.pmi.z, 1e-6);
        EXPECT_EQ(j["cw"]["z_pos"].number, c.cw[0]);
        EXPECT_EQ(j["cw"]["z_neg"].number, c.cw[1]);
        EXPECT_EQ(j["cw"]["x"].number, c.cw[2]);
        EXPECT_EQ(j["cw"]["y"].number, c.cw[3]);
        EXPECT_NEAR(j["cross_sections"][0].number, c.cross_sections.x, 1e-6);
        EXPECT_NEAR(j["cross_sections"][1].number, c.cross_sections.y, 1e-6);
        EXPECT_NEAR(j["cross_sections"][2].number, c.cross_sections.z, 1e-6);
        EXPECT_EQ(j["static_friction"][0].number, c.static_friction);
        EXPECT_EQ(j["surface_friction"][1].number, c.sliding_friction);
        ASSERT_EQ(j["touchdown_points"].size(), 3u);
        EXPECT_EQ(j["touchdown_points"][0][0].number, c.touchdown0.x);
        EXPECT_EQ(j["touchdown_points"][0][1].number, c.touchdown0.y);
        EXPECT_EQ(j["touchdown_points"][0][2].number, c.touchdown0.z);
        ASSERT_EQ(j["propellants"].size(), c.tank > 0 ? 1u : 0u);
        if (c.tank > 0) {
            EXPECT_EQ(j["propellants"][0]["mass"].number, c.tank);  // full
        }
    }
    // The Rocket's one main engine: 100 kN at 3,000 m/s along +z through the centre, on the tank.
    Json rocket = inspect_class(f, "Rocket");
    ASSERT_EQ(rocket["thrusters"].size(), 1u);
    const Json& engine = rocket["thrusters"][0];
    EXPECT_EQ(engine["max0"].number, 100000.0);
    EXPECT_EQ(engine["isp"].number, 3000.0);
    EXPECT_EQ(engine["pos"][2].number, -5.0);
    EXPECT_EQ(engine["dir"][2].number, 1.0);
    EXPECT_EQ(engine["propellant"].number, 0);
    ASSERT_EQ(rocket["thruster_groups"].size(), 1u);
    EXPECT_EQ(rocket["thruster_groups"][0]["type"].number, THGROUP_MAIN);
}

TEST(Inspect, UnknownClassOrNoClassIsBadInput) {
    vek2test::SimFolder f;
    vek2test::RunResult r = f.run("inspect Nothing --root root");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown vessel class \"Nothing\""), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(f.run("inspect --root root").status, 2);
}

}  // namespace
