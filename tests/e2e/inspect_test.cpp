// vek2sim inspect: the class definition as JSON, read back with a strict JSON reader.
#include <gtest/gtest.h>

#include <string>

#include "sim_run.h"
#include "support/json_reader.h"

namespace {

using vek2test::Json;

Json inspect_vek2(const vek2test::SimFolder& f) {
    vek2test::RunResult r = f.run("inspect VEK2 --root root");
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
    Json j = inspect_vek2(f);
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

TEST(Inspect, UnknownClassOrNoClassIsBadInput) {
    vek2test::SimFolder f;
    vek2test::RunResult r = f.run("inspect Nothing --root root");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown vessel class \"Nothing\""), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(f.run("inspect --root root").status, 2);
}

}  // namespace
