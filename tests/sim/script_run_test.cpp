// Scripts run in the real world through a small test vessel: the input box answered and
// cancelled, keys shown before they are answered, vessels placed in another's frame, and the
// expectations on what a vessel would save.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/sdk.h"
#include "sim/core/constants.h"
#include "sim/core/physics.h"
#include "sim/core/vecmath.h"
#include "sim/formats/scenario.h"
#include "sim/formats/script.h"
#include "support/sim_world.h"

namespace {

using vek2sim::PI;
using vek2test::MOON_R;

// A test vessel: M opens a name box whose callback takes texts of 2 characters or more; the
// names it took are saved as UMMUCREW lines. Its origin stands 2 m above its touchdown points.
class Desk final : public VESSEL2 {
public:
    Desk(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(100);
        SetTouchdownPoints(_V(0, -2, 1), _V(-1, -2, -1), _V(1, -2, -1));
    }
    int clbkConsumeBufferedKey(DWORD key, bool down, char*) override {
        if (!down || key != OAPI_KEY_M) return 0;
        oapiOpenInputBox("Enter new crew's name (or escape)", take_name, nullptr, 30, this);
        return 1;
    }
    void clbkSaveState(FILEHANDLE scn) override {
        VESSEL2::clbkSaveState(scn);
        oapiWriteScenario_string(scn, "GEAR", "1   1.0000");
        for (const std::string& n : names) oapiWriteScenario_string(scn, "UMMUCREW", n.c_str());
    }
    static bool take_name(void*, char* text, void* self) {
        if (std::strlen(text) < 2) return false;
        static_cast<Desk*>(self)->names.emplace_back(text);
        return true;
    }
    std::vector<std::string> names;
};

VESSEL* desk_init(OBJHANDLE h, int fm) {
    return new Desk(h, fm);
}
void desk_exit(VESSEL* v) {
    delete static_cast<Desk*>(v);
}

class ScriptRunTest : public ::testing::Test {
protected:
    ScriptRunTest() {
        sim.add_class("Desk", "DeskModule", desk_init, desk_exit, "keys = GEAR UMMUCREW\n");
        vek2sim::Scenario scn;
        vek2sim::Error error;
        EXPECT_TRUE(vek2sim::parse_scenario(
                        "r.scn",
                        "vessel A Desk\n  landed Moon 0 0 90\nend\n"
                        "vessel B Desk\n  pos 2000000 0 0\n  vel 0 100 -50\n  att 0 90 0\n"
                        "  vrot 0 5 0\nend\n",
                        scn, error) &&
                    vek2sim::load_scenario(sim.world, scn, error))
            << error.text();
    }

    // Runs a script; the number of failed expectations, -1 when it stopped (with `error`).
    int run(const std::string& text) {
        vek2sim::Script script;
        EXPECT_TRUE(vek2sim::parse_script("r.script", text, script, error)) << error.text();
        vek2sim::RunSettings settings;
        settings.start_folder = sim.folder.path();
        return vek2sim::run_script(sim.world, script, settings, error);
    }
    Desk& desk(const std::string& name) { return *static_cast<Desk*>(sim.world.find(name)->iface); }
    // The flight log's lines from the first that starts with `from` on.
    std::vector<std::string> log_from(const std::string& from) const {
        std::vector<std::string> out;
        for (const std::string& l : sim.log.captured())
            if (!out.empty() || l.rfind(from, 0) == 0) out.push_back(l);
        return out;
    }

    vek2test::SimWorld sim{vek2test::SimWorld::still_bodies()};
    vek2sim::Error error;
};

TEST_F(ScriptRunTest, TypeAnswersTheBoxWhichStaysOpenWhileItsCallbackRefuses) {
    EXPECT_EQ(run("key m\nstep\ntype A\ntype Ann Lee # not a comment\nstep\n"), 0) << error.text();
    EXPECT_EQ(desk("A").names, (std::vector<std::string>{"Ann Lee # not a comment"}));
    EXPECT_FALSE(sim.world.display().input_box.open);
    // The key shows before the box it opened; what is typed shows before the callback answers.
    EXPECT_EQ(log_from("key"),
              (std::vector<std::string>{"key A M", "inputbox A Enter new crew's name (or escape)",
                                        "type A A", "type A Ann Lee # not a comment"}));
}

TEST_F(ScriptRunTest, CancelClosesTheBoxWithoutAnAnswer) {
    EXPECT_EQ(run("key M\ncancel\n"), 0) << error.text();
    EXPECT_FALSE(sim.world.display().input_box.open);
    EXPECT_TRUE(desk("A").names.empty());
    EXPECT_EQ(sim.log.captured().back(), "cancel A");
}

// The message says why a box may not be open yet, since a vessel may open it a step later.
TEST_F(ScriptRunTest, TypeOrCancelWithoutABoxFailsSayingAStepComesFirstAndTheRunGoesOn) {
    const std::string hint =
        " (a box opens during the step after the key or the answer that asks for it: put a "
        "\"step\" before this line)";
    EXPECT_EQ(run("type Ann\ncancel\nkey M\ntype Bob\n"), 2) << error.text();
    EXPECT_EQ(error.text(), "r.script:1: no input box is open to type \"Ann\" into" + hint);
    EXPECT_EQ(desk("A").names, (std::vector<std::string>{"Bob"}));
    EXPECT_EQ(run("cancel\n"), 1);
    EXPECT_EQ(error.text(), "r.script:1: no input box is open to cancel" + hint);
}

TEST_F(ScriptRunTest, KeyEventNamesTheFocusVesselAndTheModifiers) {
    EXPECT_EQ(run("key g shift\nfocus B\nkey esc ctrl shift\nkey 1\n"), 0) << error.text();
    std::vector<std::string> keys;
    for (const std::string& l : sim.log.captured())
        if (l.rfind("key ", 0) == 0) keys.push_back(l);
    EXPECT_EQ(keys, (std::vector<std::string>{"key A G shift", "key B ESC shift ctrl", "key B 1"}));
}

TEST_F(ScriptRunTest, PlacedBesideAFlyingVesselItMovesWithIt) {
    // B flies at (2000 km, 0, 0) with attitude Ry(90): rows (0, 0, 1), (0, 1, 0), (-1, 0, 0), so
    // its frame's (1, 2, 3) lies at (+3, +2, -1) from it.
    ASSERT_EQ(run("place A B 1 2 3\n"), 0) << error.text();
    const vek2sim::Vessel& a = *sim.world.find("A");
    const vek2sim::Vessel& b = *sim.world.find("B");
    EXPECT_EQ(a.status, vek2sim::FLYING);
    EXPECT_NEAR(a.rpos.x, 2000003, 1e-9);
    EXPECT_NEAR(a.rpos.y, 2, 1e-9);
    EXPECT_NEAR(a.rpos.z, -1, 1e-9);
    // The point turns with B at 5 degrees per second about B's y: w x (1, 2, 3) with w = (0,
    // 0.0872665, 0) rad/s is (0.2617994, 0, -0.0872665) in B's frame, (-0.0872665, 0, -0.2617994)
    // in global axes, on top of B's (0, 100, -50) m/s.
    EXPECT_NEAR(a.rvel.x, -0.0872665, 1e-7);
    EXPECT_EQ(a.rvel.y, 100);
    EXPECT_NEAR(a.rvel.z, -50.2617994, 1e-7);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a.rot.data[i], b.rot.data[i]) << i;
    EXPECT_EQ(a.vrot.y, b.vrot.y);
    // A step later A is still at (1, 2, 3) in B's frame, give or take the straight path against
    // the point's arc (w^2 x 3.16 m x 0.05^2 s^2 / 2 = 3e-5 m) and the tidal difference.
    run("step\n");
    const VECTOR3 in_b = vek2sim::mul(vek2sim::transpose(b.rot), vek2sim::sub(a.rpos, b.rpos));
    EXPECT_NEAR(in_b.x, 1, 1e-4);
    EXPECT_NEAR(in_b.y, 2, 1e-4);
    EXPECT_NEAR(in_b.z, 3, 1e-4);
}

TEST_F(ScriptRunTest, PlacedBesideAFlyingVesselThatDoesNotTurnItStaysThere) {
    // Without spin, A keeps B's velocity and the two fall alike: after 10 s only the tidal
    // difference parts them, 2 GM / r^3 x 3 m = 3.7e-6 m/s^2 at 2,000 km, 1.8e-4 m in 10 s.
    vek2sim::Vessel& b = *sim.world.find("B");
    b.vrot = _V(0, 0, 0);
    ASSERT_EQ(run("place A B 1 2 3\nwait 10\n"), 0) << error.text();
    const vek2sim::Vessel& a = *sim.world.find("A");
    const VECTOR3 in_b = vek2sim::mul(vek2sim::transpose(b.rot), vek2sim::sub(a.rpos, b.rpos));
    EXPECT_NEAR(in_b.x, 1, 1e-3);
    EXPECT_NEAR(in_b.y, 2, 1e-3);
    EXPECT_NEAR(in_b.z, 3, 1e-3);
}

TEST_F(ScriptRunTest, PlacedBesideALandedVesselItStandsOnTheGroundWithItsHeading) {
    // A is landed at longitude 0, latitude 0 facing east (heading 90): its origin stands at
    // (R + 2, 0, 0) and its forward axis is global +z. 100 m ahead is longitude 100 / (R + 2).
    ASSERT_EQ(run("place B A 0 0 100\n"), 0) << error.text();
    const vek2sim::Vessel& b = *sim.world.find("B");
    EXPECT_EQ(b.status, vek2sim::LANDED);
    EXPECT_NEAR(b.longitude, std::atan2(100.0, MOON_R + 2), 1e-12);
    EXPECT_NEAR(b.latitude, 0, 1e-12);
    EXPECT_NEAR(b.heading, PI / 2, 1e-12);
}

TEST_F(ScriptRunTest, PlacedHighUpBesideALandedVesselItIsPutThereAtRestAndFalls) {
    // 10 m up A's y axis is 12 m above the ground, higher than B stands (2 m): B is put at
    // (R + 12, 0, 0), at rest with A's attitude; a step of 0.05 s later it falls at
    // GM / (R + 12)^2 = 1.62491 m/s^2, 0.0812 m/s.
    ASSERT_EQ(run("place B A 0 10 0\n"), 0) << error.text();
    const vek2sim::Vessel& a = *sim.world.find("A");
    const vek2sim::Vessel& b = *sim.world.find("B");
    EXPECT_EQ(b.status, vek2sim::FLYING);
    EXPECT_NEAR(b.rpos.x, MOON_R + 12, 1e-6);
    EXPECT_NEAR(b.rpos.y, 0, 1e-9);
    EXPECT_NEAR(b.rpos.z, 0, 1e-9);
    EXPECT_EQ(b.rvel.x, 0);
    const MATRIX3 ra = vek2sim::global_rotation(a);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(b.rot.data[i], ra.data[i], 1e-15) << i;
    run("step\n");
    EXPECT_NEAR(b.rvel.x, -4.9048695e12 / ((MOON_R + 12) * (MOON_R + 12)) * 0.05, 1e-9);
}

// A place within MAX_PLACE_DISTANCE of REF can still leave the bounds of a vessel's state: the
// point moves with REF's turn. B turns at 5 degrees per second (0.0872665 rad/s) about its y:
// at (1e9, 0, 1e9) in its frame the point moves at 0.0872665 x 1e9 x sqrt(2) = 1.234e8 m/s,
// above MAX_SPEED (1e8 m/s), B's own 112 m/s aside; at (1e9, 0, 0), 8.73e7 m/s, within it.
TEST_F(ScriptRunTest, APlaceThatWouldLeaveTheBoundsFailsAtItsLineAndNothingMoves) {
    const vek2sim::Vessel& a = *sim.world.find("A");
    const vek2sim::FlightState before = vek2sim::flight_state(a);
    EXPECT_EQ(run("step 0\nplace A B 1e9 0 1e9\nexpect state A status = landed\n"), 1);
    EXPECT_EQ(error.file, "r.script");
    EXPECT_EQ(error.line, 2);
    EXPECT_EQ(error.message.rfind("cannot place A there: A would move at 12341", 0), 0u)
        << error.message;
    EXPECT_NE(error.message.find("relative to Moon; a vessel may move at 1e+08 m/s at most"),
              std::string::npos)
        << error.message;
    EXPECT_EQ(a.status, before.status);
    EXPECT_EQ(a.longitude, before.longitude);
    EXPECT_EQ(a.latitude, before.latitude);
    EXPECT_EQ(a.heading, before.heading);

    EXPECT_EQ(run("place A B 1e9 0 0\n"), 0) << error.text();
    EXPECT_EQ(a.status, vek2sim::FLYING);
    EXPECT_LT(vek2sim::length(a.rvel), vek2sim::MAX_SPEED);
}

TEST_F(ScriptRunTest, CommandsThatActOnAMissingVesselFailAtTheirLineAndTheRunGoesOn) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"step\nplace Ghost A 0 0 0\n", "r.script:2: no vessel \"Ghost\" to place"},
        {"place A Ghost 0 0 0\n", "r.script:1: no vessel \"Ghost\" to place A by"},
        {"thrust Ghost main 1\n", "r.script:1: no vessel \"Ghost\" to thrust"},
        {"focus Ghost\n", "r.script:1: no vessel \"Ghost\" to focus on"},
    };
    for (const Case& c : cases) {
        // The second failure, after it, shows that the run went on; the first is the one given.
        EXPECT_EQ(run(std::string(c.script) + "focus B\nexpect vessel Ghost\n"), 2) << c.script;
        EXPECT_EQ(error.text(), c.message);
        EXPECT_EQ(sim.world.focus(), sim.world.find("B")) << c.script;
        run("focus A\n");
    }
}

TEST_F(ScriptRunTest, ExpectCrewCountsTheUmmucrewLinesTheVesselWouldSave) {
    desk("A").names = {"Capt-Ann_Lee-41-65-74", "Crew-Bob-30-70-80"};
    EXPECT_EQ(run("expect crew A 2\nexpect crew B 0\n"), 0);
    EXPECT_EQ(run("expect crew A 1\nexpect crew Ghost 0\n"), 2);
}

TEST_F(ScriptRunTest, ExpectSavedLooksForTheLineInTheBlockAsSavedNow) {
    desk("A").names = {"Capt-Ann_Lee-41-65-74"};
    EXPECT_EQ(run("expect saved A UMMUCREW Capt-Ann_Lee-41-65-74\n"
                  "expect saved A GEAR 1 1.0000\n"  // blanks between words do not count
                  "expect saved A landed Moon 0.000000 0.000000 90.000000\n"),
              0);
    EXPECT_EQ(run("expect saved A UMMUCREW Capt-Ann_Lee-41-65\n"
                  "expect saved A gear 1 1.0000\n"  // the line's letter case counts
                  "expect saved Ghost GEAR 1 1.0000\n"),
              3);
}

}  // namespace
