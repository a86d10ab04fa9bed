// The simulator's world through a small test vessel class: lifecycle order, scenario lines,
// saving, the HUD and debug events, keys, deletion and the SDK's identity functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/addon.h"
#include "host/platform/platform.h"
#include "host/sdk.h"
#include "sim/core/text.h"
#include "sim/formats/scenario.h"
#include "support/sim_world.h"

namespace {

// A test vessel: takes "PROBE n" lines itself and hands the rest on, draws `hud` on the HUD,
// writes `debug` into the debug line and remembers the keys it was given.
class Probe final : public VESSEL2 {
public:
    Probe(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}

    void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
        char* line;
        while (oapiReadScenario_nextline(scn, line)) {
            if (std::strncmp(line, "PROBE ", 6) == 0) {
                value = std::atoi(line + 6);
                continue;
            }
            ParseScenarioLineEx(line, status);
        }
    }
    void clbkSaveState(FILEHANDLE scn) override {
        VESSEL2::clbkSaveState(scn);
        oapiWriteScenario_string(scn, "PROBE", std::to_string(value).c_str());
    }
    void clbkPostStep(double, double, double) override {
        if (!debug.empty()) std::snprintf(oapiDebugString(), 256, "%s", debug.c_str());
        if (delete_other) oapiDeleteVessel(delete_other);
    }
    void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hdc) override {
        VESSEL2::clbkDrawHUD(mode, hps, hdc);
        if (!hud.empty())
            TextOut(hdc, 5, 20 * (hps->H / 60), hud.c_str(), static_cast<int>(hud.size()));
    }
    int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override {
        bool shift = kstate[OAPI_KEY_LSHIFT] & 0x80;
        keys.push_back(
            vek2sim::format("%02X %s%s", key, down ? "down" : "up", shift ? " shift" : ""));
        return down ? 1 : 0;
    }

    int value = 0;
    std::string hud, debug;
    std::vector<std::string> keys;
    OBJHANDLE delete_other = nullptr;
};

VESSEL* probe_init(OBJHANDLE h, int fm) {
    return new Probe(h, fm);
}
void probe_exit(VESSEL* v) {
    delete static_cast<Probe*>(v);
}

class WorldTest : public ::testing::Test {
protected:
    WorldTest() {
        sim.add_class("Probe", "ProbeModule", probe_init, probe_exit, "keys = PROBEKEY\n");
    }

    Probe& probe(const std::string& name) {
        return *static_cast<Probe*>(sim.world.find(name)->iface);
    }

    bool load(const std::string& text, vek2sim::Error& error) {
        vek2sim::Scenario scn;
        return vek2sim::parse_scenario("test.scn", text, scn, error) &&
               vek2sim::load_scenario(sim.world, scn, error);
    }

    vek2test::SimWorld sim;
};

TEST_F(WorldTest, ScenarioVesselsGoThroughTheirLifeInOrder) {
    vek2sim::Error error;
    ASSERT_TRUE(load("vessel A Probe\nend\nvessel B Probe\n  PROBE 4\nend\n", error))
        << error.text();
    sim.world.step(0.1);
    sim.world.events().enable(false);  // teardown is checked below by hand
    std::vector<std::string> expected = {
        "ovcInit ProbeModule", "clbkSetClassCaps", "clbkLoadStateEx",  // A
        "ovcInit ProbeModule", "clbkSetClassCaps", "clbkLoadStateEx",  // B
        "clbkPostCreation",    "clbkPostCreation", "clbkPostStep",    "clbkPostStep"};
    std::vector<std::string> calls;
    for (const auto& e : sim.world.events().events())
        calls.push_back(e.args.empty() ? e.call : e.call + " " + e.args);
    EXPECT_EQ(calls, expected);
    std::vector<std::string> who;
    for (const auto& e : sim.world.events().events()) who.push_back(e.vessel);
    EXPECT_EQ(who, (std::vector<std::string>{"A", "A", "A", "B", "B", "B", "A", "B", "A", "B"}));
    EXPECT_EQ(probe("B").value, 4);
    EXPECT_EQ(sim.log.captured().front(), "created A Probe");
}

TEST_F(WorldTest, SavedScenarioHasHostLinesFirstAndLoadsBackTheSame) {
    vek2sim::Error error;
    ASSERT_TRUE(
        load("vessel A Probe\n  PROBE 7\n  landed Earth 10.5 -20.25 270\nend\n"
             "vessel B Probe\n  body Mars\n  pos 1 2 3\n  vel 4 5 6\nend\nfocus B\n",
             error))
        << error.text();
    std::string saved = vek2sim::save_scenario(sim.world);
    EXPECT_NE(
        saved.find(
            "vessel A Probe\n  landed Earth 10.500000 -20.250000 270.000000\n  PROBE 7\nend\n"),
        std::string::npos)
        << saved;
    EXPECT_NE(
        saved.find(
            "vessel B Probe\n  body Mars\n  pos 1.000 2.000 3.000\n  vel 4.0000 5.0000 6.0000\n"),
        std::string::npos)
        << saved;
    EXPECT_NE(saved.find("focus B\n"), std::string::npos);

    vek2test::SimWorld again;
    again.add_class("Probe", "ProbeModule", probe_init, probe_exit);
    vek2sim::Scenario scn;
    ASSERT_TRUE(vek2sim::parse_scenario("saved.scn", saved, scn, error)) << error.text();
    ASSERT_TRUE(vek2sim::load_scenario(again.world, scn, error)) << error.text();
    EXPECT_EQ(vek2sim::save_scenario(again.world), saved);
}

TEST_F(WorldTest, BlockWithoutHostLineIsLandedAtZeroOnTheMoon) {
    vek2sim::Error error;
    ASSERT_TRUE(load("vessel A Probe\nend\n", error));
    const vek2sim::Vessel& v = *sim.world.find("A");
    EXPECT_EQ(v.status, 1);
    EXPECT_EQ(v.body->name, "Moon");
    EXPECT_EQ(v.longitude, 0);
    EXPECT_EQ(v.latitude, 0);
    EXPECT_EQ(v.heading, 0);
}

// The shipped table starts with the Moon; without it, Earth comes first and is the default.
TEST(HostLines, AVesselWithoutABodyIsSavedOnTheWorldsDefaultBody) {
    std::vector<vek2sim::Body> bodies = vek2test::SimWorld::shipped_bodies();
    bodies.erase(bodies.begin());
    ASSERT_EQ(bodies.front().name, "Earth");
    vek2test::SimWorld sim(bodies);
    sim.add_class("Probe", "ProbeModule", probe_init, probe_exit);
    vek2sim::Vessel& v = sim.create("A", "Probe");
    v.body = nullptr;
    const std::string landed = vek2sim::saved_block(sim.world, v);
    EXPECT_EQ(landed.rfind("  landed Earth 0.000000 0.000000 0.000000\n", 0), 0u) << landed;
    v.status = vek2sim::FLYING;
    const std::string flying = vek2sim::saved_block(sim.world, v);
    EXPECT_EQ(flying.rfind("  body Earth\n", 0), 0u) << flying;
}

TEST_F(WorldTest, MalformedHostLinesStopTheLoadNamingTheLine) {
    struct Case {
        const char* block_line;
        const char* message;
    };
    const Case cases[] = {
        {"landed Moon 1 2", "\"landed\" needs a body"},
        {"landed Vulcan 0 0 0", "unknown body \"Vulcan\""},
        {"landed Moon 0 95 0", "latitude 95 is outside"},
        {"pos 1 2", "\"pos\" needs three numbers"},
        {"vel 1 2 x", "\"vel\" needs three numbers"},
        {"att 1 2 3 4", "\"att\" needs three numbers"},
        {"body", "\"body\" needs a body name"},
        {"body Vulcan", "unknown body \"Vulcan\""},
        {"body Moon Earth", "\"body\" needs a body name"},
        // Numbers out of the bounds of the physics, where a flight would be lost: a position
        // beyond 1e15 m, a speed beyond 1e8 m/s (|(1e8, 1e8, 0)| = 1.41e8), a turn rate beyond a
        // million degrees per second, angles beyond a turn, and numbers that are no numbers.
        {"pos 1e300 0 0", "\"pos\" is at most 1e+15 m from the body's centre, not 1e300 0 0"},
        {"pos 0 -inf 0", "\"pos\" needs three numbers"},
        {"vel 1e8 1e8 0", "\"vel\" is a speed of at most 1e+08 m/s"},
        {"vel nan 0 0", "\"vel\" needs three numbers"},
        {"vrot 1e300 0 0", "\"vrot\" is a turn rate of at most 1e+06 degrees per second"},
        {"att 0 361 0", "\"att\" angles are -360 to 360 degrees"},
        {"landed Moon 400 0 0", "the longitude and the heading are -360 to 360 degrees"},
        {"landed Moon 0 0 -1e300", "the longitude and the heading are -360 to 360 degrees"},
        {"landed Moon 0 nan 0", "\"landed\" needs a body"},
        // A flying line takes 4, 7 or 10 words: a body and three, six or nine numbers, the
        // latitude and pitch within -90 to 90, the other angles within a turn either way, the
        // height from the body's centre (1737.4 km down on the Moon) out, the speed relative
        // to the body at most 1e8 m/s.
        {"flying Moon 0 0",
         "\"flying\" needs a body, a longitude, a latitude (degrees) and a "
         "height (m), then a heading, a pitch and a bank (degrees), then a "
         "velocity north, east and up (m/s)"},
        {"flying Moon 0 0 10 90", "\"flying\" needs a body"},
        {"flying Moon 0 0 10 90 0 0 1 2", "\"flying\" needs a body"},
        {"flying Moon 0 0 10 90 0 0 1 2 3 4", "\"flying\" needs a body"},
        {"flying Moon 0 0 ten", "\"flying\" needs a body"},
        {"flying Moon 0 0 nan", "\"flying\" needs a body"},
        {"flying", "\"flying\" needs a body"},
        {"flying Vulcan 0 0 100", "unknown body \"Vulcan\""},
        {"flying Moon 0 -91 100", "latitude -91 is outside -90 to 90 degrees"},
        {"flying Moon 0 0 100 0 95 0", "pitch 95 is outside -90 to 90 degrees"},
        {"flying Moon 400 0 100",
         "the longitude, the heading and the bank are -360 to 360 degrees"},
        {"flying Moon 0 0 100 361 0 0", "the longitude, the heading and the bank are -360 to 360"},
        {"flying Moon 0 0 100 0 0 -400", "the longitude, the heading and the bank are -360 to 360"},
        {"flying Moon 0 0 -2e6", "the height is -1.7374e+06 to 1e+15 m over the surface, not -2e6"},
        {"flying Moon 0 0 1e300", "the height is -1.7374e+06 to 1e+15 m over the surface"},
        {"flying Moon 0 0 0 0 0 0 1e8 1e8 0",
         "\"flying\" is a speed of at most 1e+08 m/s relative to the body"},
    };
    for (const Case& c : cases) {
        vek2test::SimWorld fresh;
        fresh.add_class("Probe", "ProbeModule", probe_init, probe_exit);
        vek2sim::Scenario scn;
        vek2sim::Error error;
        ASSERT_TRUE(vek2sim::parse_scenario(
            "t.scn", std::string("vessel A Probe\n  PROBE 1\n  ") + c.block_line + "\nend\n", scn,
            error));
        EXPECT_FALSE(vek2sim::load_scenario(fresh.world, scn, error)) << c.block_line;
        EXPECT_EQ(error.line, 3) << c.block_line;
        EXPECT_NE(error.text().find(std::string("t.scn:3: ") + c.message), std::string::npos)
            << c.block_line << " gave " << error.text();
    }
}

TEST_F(WorldTest, LandedAndFreeFlightTogetherIsAnError) {
    vek2sim::Error error;
    EXPECT_FALSE(load("vessel A Probe\n  landed Moon 0 0 0\n  pos 1 2 3\nend\n", error));
    EXPECT_EQ(error.line, 3);
}

TEST(HostLines, AFlyingLineStandsAloneButForItsBodyAndTurnRate) {
    // The flying line gives the place, velocity and attitude: a second source of any of them is
    // an error at the later of the two lines; a body line naming its body, and vrot, go with it.
    struct Case {
        const char* lines;
        const char* message;  // null: it loads
    };
    const Case cases[] = {
        {"  landed Moon 0 0 0\n  flying Moon 0 0 100\n", "either landed or in free flight"},
        {"  flying Moon 0 0 100\n  landed Moon 0 0 0\n", "either landed or in free flight"},
        {"  pos 1 2 3\n  flying Moon 0 0 100\n", "not with pos, vel or att"},
        {"  flying Moon 0 0 100\n  vel 1 2 3\n", "not with pos, vel or att"},
        {"  att 1 2 3\n  flying Moon 0 0 100\n", "not with pos, vel or att"},
        {"  flying Moon 0 0 100\n  body Earth\n",
         "the \"flying\" line is over Moon, the \"body\" line Earth"},
        {"  body Moon\n  flying Moon 0 0 100\n  vrot 1 2 3\n", nullptr},
    };
    for (const Case& c : cases) {
        vek2test::SimWorld fresh;
        fresh.add_class("Probe", "ProbeModule", probe_init, probe_exit);
        vek2sim::Scenario scn;
        vek2sim::Error error;
        ASSERT_TRUE(vek2sim::parse_scenario(
            "t.scn", std::string("vessel A Probe\n") + c.lines + "end\n", scn, error));
        const bool loaded = vek2sim::load_scenario(fresh.world, scn, error);
        EXPECT_EQ(loaded, c.message == nullptr) << c.lines;
        if (!c.message) continue;
        EXPECT_EQ(error.text().rfind("t.scn:3: ", 0), 0u) << error.text();
        EXPECT_NE(error.text().find(c.message), std::string::npos)
            << c.lines << " gave " << error.text();
    }
}

TEST_F(WorldTest, UnknownClassIsAnErrorAtTheVesselLine) {
    vek2sim::Error error;
    EXPECT_FALSE(load("vessel A Probe\nend\nvessel B Nothing\nend\n", error));
    EXPECT_EQ(error.line, 3);
    EXPECT_NE(error.message.find("unknown vessel class \"Nothing\""), std::string::npos)
        << error.message;
    // The file is named as the platform names it.
    EXPECT_NE(error.message.find(platform::native_path("config\\vessels\\Nothing.cfg")),
              std::string::npos)
        << error.message;
}

TEST_F(WorldTest, ClassNamesThatReachOutsideTheConfigFolderAreRefused) {
    vek2sim::Error error;
    EXPECT_EQ(sim.world.create_vessel("A", "../Probe", error), nullptr);
    EXPECT_NE(error.text().find("is not a vessel class name"), std::string::npos) << error;
}

TEST_F(WorldTest, HudEventsFollowTheTextTheFocusVesselDraws) {
    vek2sim::Error error;
    ASSERT_TRUE(load("vessel A Probe\nend\nvessel B Probe\nend\n", error));
    probe("A").hud = "Hello";
    probe("B").hud = "From B";
    sim.world.step(0.05);
    sim.world.step(0.05);  // same text: no new event
    probe("A").hud = "";
    sim.world.step(0.05);
    sim.world.set_focus(sim.world.find("B"));
    sim.world.step(0.05);
    std::vector<std::string> hud;
    for (const auto& line : sim.log.captured_lines())
        if (line.find(" hud ") != std::string::npos) hud.push_back(line);
    // A's line stops showing at 0.150: the log says so rather than showing an empty line.
    EXPECT_EQ(hud, (std::vector<std::string>{"0.050 hud A Hello", "0.150 hud A (cleared)",
                                             "0.200 hud B From B"}));
    EXPECT_EQ(sim.world.display().hud_text, "From B");
}

TEST_F(WorldTest, DebugLineIsReportedWhenItChanges) {
    vek2sim::Error error;
    ASSERT_TRUE(load("vessel A Probe\nend\n", error));
    probe("A").debug = "warning one";
    sim.world.step(1);
    sim.world.step(1);
    probe("A").debug = "warning two";
    sim.world.step(1);
    std::vector<std::string> debug;
    for (const auto& line : sim.log.captured_lines())
        if (line.find(" debug ") != std::string::npos) debug.push_back(line);
    EXPECT_EQ(debug,
              (std::vector<std::string>{"1.000 debug warning one", "3.000 debug warning two"}));
}

TEST_F(WorldTest, KeyGoesDownAndUpToTheFocusVesselWithItsModifiers) {
    vek2sim::Error error;
    ASSERT_TRUE(load("vessel A Probe\nend\nvessel B Probe\nend\nfocus B\n", error));
    EXPECT_EQ(press_key(sim.world, OAPI_KEY_G, true, false), 1);
    EXPECT_EQ(probe("B").keys, (std::vector<std::string>{"22 down shift", "22 up shift"}));
    EXPECT_TRUE(probe("A").keys.empty());
}

TEST_F(WorldTest, VesselDeletedDuringAStepIsGoneAtItsEndAndItsHandleFindsNothing) {
    vek2sim::Error error;
    ASSERT_TRUE(load("vessel A Probe\nend\nvessel B Probe\nend\nvessel C Probe\nend\n", error));
    OBJHANDLE b = sim.world.find("B")->handle;
    probe("A").delete_other = b;
    sim.world.step(0.5);
    probe("A").delete_other = nullptr;
    EXPECT_EQ(oapiGetVesselCount(), 2u);
    EXPECT_EQ(oapiGetVesselInterface(b), nullptr);
    EXPECT_EQ(oapiGetObjectByName("B"), nullptr);
    EXPECT_EQ(oapiGetVesselByIndex(1), sim.world.find("C")->handle);
    EXPECT_EQ(sim.log.captured().back(), "deleted B");
    EXPECT_FALSE(oapiDeleteVessel(b));
}

// The stamp an add-on keeps with the vessel handles it holds: it stays while every handle that
// named a live vessel still does, and moves on as soon as one may not.
TEST_F(WorldTest, TheVesselStampMovesOnWhenAHandleMayStopNamingAVessel) {
    vek2sim::Error error;
    ASSERT_TRUE(load("vessel A Probe\nend\nvessel B Probe\nend\n", error));
    unsigned long long stamp = vek2simVesselStamp();
    auto moved = [&stamp] {
        const unsigned long long now = vek2simVesselStamp();
        const bool changed = now != stamp;
        stamp = now;
        return changed;
    };
    EXPECT_FALSE(moved()) << "asked again";
    sim.create("C", "Probe");
    sim.world.step(0.1);
    EXPECT_FALSE(moved()) << "a vessel made, a step";
    probe("A").delete_other = sim.world.find("B")->handle;
    sim.world.step(0.1);
    probe("A").delete_other = nullptr;
    EXPECT_TRUE(moved()) << "a vessel deleted";
    {
        // Another world, current while it lives: its handles name other vessels.
        vek2sim::ClassRegistry classes;
        vek2sim::FlightLog log(nullptr, false);
        vek2sim::World other(log, classes, vek2test::SimWorld::shipped_bodies());
        EXPECT_TRUE(moved()) << "another world current";
        EXPECT_FALSE(moved()) << "asked again in it";
    }
    EXPECT_TRUE(moved()) << "back in the first world";
    {
        vek2test::SimWorld gone;
        gone.add_class("Probe", "ProbeModule", probe_init, probe_exit);
        gone.create("G", "Probe");
        moved();
    }
    EXPECT_TRUE(moved()) << "a world closed with its vessel";
}

TEST_F(WorldTest, ObjectsAreFoundByNameAndIndex) {
    vek2sim::Error error;
    ASSERT_TRUE(load("vessel First Probe\nend\nvessel Second Probe\nend\n", error));
    OBJHANDLE second = oapiGetObjectByName("Second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(oapiGetVesselByIndex(1), second);
    EXPECT_EQ(oapiGetVesselByIndex(2), nullptr);
    EXPECT_EQ(oapiGetVesselByIndex(-1), nullptr);
    EXPECT_EQ(oapiGetObjectByName("second"), nullptr);  // names are exact
    EXPECT_EQ(oapiGetObjectByName("Free"), nullptr);
    char name[7];
    oapiGetObjectName(second, name, sizeof name);
    EXPECT_STREQ(name, "Second");
    char cut[4];
    oapiGetObjectName(second, cut, sizeof cut);
    EXPECT_STREQ(cut, "Sec");
    VESSEL* v = oapiGetVesselInterface(second);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->GetName(), "Second");
    EXPECT_STREQ(v->GetClassName(), "Probe");
    EXPECT_EQ(v->GetHandle(), second);
    EXPECT_NE(oapiGetObjectByName("Moon"), nullptr);
}

TEST_F(WorldTest, TakenNamesAreRefused) {
    sim.create("A", "Probe");
    vek2sim::Error error;
    EXPECT_EQ(sim.world.create_vessel("A", "Probe", error), nullptr);
    EXPECT_EQ(sim.world.create_vessel("Moon", "Probe", error), nullptr);
    VESSELSTATUS vs{};
    EXPECT_EQ(oapiCreateVessel("A", "Probe", vs), nullptr);
}

TEST_F(WorldTest, VesselCreatedWhileRunningGetsItsStateAndPostCreation) {
    sim.create("A", "Probe");
    sim.world.events().clear();
    VESSELSTATUS vs{};
    vs.rbody = oapiGetObjectByName("Earth");
    vs.status = 0;
    vs.rpos = _V(7e6, 0, 0);
    vs.rvel = _V(0, 7500, 0);
    OBJHANDLE h = oapiCreateVessel("Runner", "Probe", vs);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(sim.world.events().calls("Runner"),
              (std::vector<std::string>{"ovcInit ProbeModule", "clbkSetClassCaps", "clbkSetStateEx",
                                        "clbkPostCreation"}));
    const vek2sim::Vessel& v = *sim.world.find(h);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.body->name, "Earth");
    sim.world.step(2);
    EXPECT_DOUBLE_EQ(v.rpos.y, 15000);  // 7500 m/s for 2 s
}

TEST_F(WorldTest, TimeAndRandomNumbers) {
    sim.world.step(0.25);
    sim.world.step(0.5);
    EXPECT_DOUBLE_EQ(oapiGetSimTime(), 0.75);
    EXPECT_DOUBLE_EQ(oapiGetSimStep(), 0.5);
    EXPECT_DOUBLE_EQ(oapiGetSysTime(), 0.75);
    double first = oapiRand();
    bool varied = false;
    for (int i = 0; i < 1000; ++i) {
        double r = oapiRand();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        varied = varied || r != first;
    }
    EXPECT_TRUE(varied);
    vek2test::SimWorld other;  // a new world repeats the sequence
    double again = oapiRand();
    vek2test::SimWorld third;
    EXPECT_EQ(oapiRand(), again);
}

TEST(Date2Int, ReadsCompilerDates) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {{"Aug 30 2010", 20100830}, {"Jul 21 2014", 20140721},
                          {"Jan  1 2000", 20000101}, {"Foo 30 2010", 0},
                          {"Aug 2010", 0},           {"", 0},
                          {"Aug 32 2010", 0}};
    for (const Case& c : cases) EXPECT_EQ(Date2Int(c.text), c.value) << c.text;
    EXPECT_EQ(Date2Int(nullptr), 0);
}

// The callback table's slot order is what modules built for this simulator rely on: a pointer
// to a virtual member holds 1 + the slot's byte offset in the table.
TEST(CallbackTable, SlotsKeepTheirOrder) {
    auto slot = [](auto member) {
        std::ptrdiff_t raw[2];
        static_assert(sizeof member == sizeof raw);
        std::memcpy(raw, &member, sizeof raw);
        return static_cast<int>((raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
    };
    EXPECT_EQ(slot(&VESSEL2::clbkSetClassCaps), 0);
    EXPECT_EQ(slot(&VESSEL2::clbkSaveState), 1);
    EXPECT_EQ(slot(&VESSEL2::clbkLoadStateEx), 2);
    EXPECT_EQ(slot(&VESSEL2::clbkSetStateEx), 3);
    EXPECT_EQ(slot(&VESSEL2::clbkPostCreation), 4);
    EXPECT_EQ(slot(&VESSEL2::clbkFocusChanged), 5);
    EXPECT_EQ(slot(&VESSEL2::clbkPreStep), 6);
    EXPECT_EQ(slot(&VESSEL2::clbkPostStep), 7);
    EXPECT_EQ(slot(&VESSEL2::clbkPlaybackEvent), 8);
    EXPECT_EQ(slot(&VESSEL2::clbkVisualCreated), 9);
    EXPECT_EQ(slot(&VESSEL2::clbkVisualDestroyed), 10);
    EXPECT_EQ(slot(&VESSEL2::clbkDrawHUD), 11);
    EXPECT_EQ(slot(&VESSEL2::clbkRCSMode), 12);
    EXPECT_EQ(slot(&VESSEL2::clbkADCtrlMode), 13);
    EXPECT_EQ(slot(&VESSEL2::clbkHUDMode), 14);
    EXPECT_EQ(slot(&VESSEL2::clbkMFDMode), 15);
    EXPECT_EQ(slot(&VESSEL2::clbkNavMode), 16);
    EXPECT_EQ(slot(&VESSEL2::clbkDockEvent), 17);
    EXPECT_EQ(slot(&VESSEL2::clbkAnimate), 18);
    EXPECT_EQ(slot(&VESSEL2::clbkConsumeDirectKey), 19);
    EXPECT_EQ(slot(&VESSEL2::clbkConsumeBufferedKey), 20);
    EXPECT_EQ(slot(&VESSEL2::clbkLoadGenericCockpit), 21);
    EXPECT_EQ(slot(&VESSEL2::clbkLoadPanel), 22);
    EXPECT_EQ(slot(&VESSEL2::clbkPanelMouseEvent), 23);
    EXPECT_EQ(slot(&VESSEL2::clbkPanelRedrawEvent), 24);
    EXPECT_EQ(slot(&VESSEL2::clbkLoadVC), 25);
    EXPECT_EQ(slot(&VESSEL2::clbkVCMouseEvent), 26);
    EXPECT_EQ(slot(&VESSEL2::clbkVCRedrawEvent), 27);
}

// A vessel that deletes itself as soon as it is complete, made between steps: the host must not
// reach it afterwards (the sanitizer build sees any use of the freed record).
class Vanisher final : public VESSEL2 {
public:
    Vanisher(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkPostCreation() override { oapiDeleteVessel(GetHandle()); }
};

TEST_F(WorldTest, AVesselThatDeletesItselfWhenCompleteIsGoneAndNothingReachesIt) {
    sim.add_class(
        "Vanisher", "VanisherModule",
        [](OBJHANDLE h, int fm) -> VESSEL* { return new Vanisher(h, fm); },
        [](VESSEL* v) { delete static_cast<Vanisher*>(v); });
    VESSELSTATUS status{};
    status.status = 1;
    status.rbody = oapiGetObjectByName("Moon");
    const OBJHANDLE h = oapiCreateVessel("Gone", "Vanisher", status);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(sim.world.find("Gone"), nullptr);
    EXPECT_EQ(oapiGetVesselInterface(h), nullptr);
}

// Deleting vessels, between steps and during one, at the start, the middle and the end: every
// vessel that is left is found by its name, its handle and its index, in the order the vessels
// were made; a deleted one is found by none of them, and its name can be taken again.
TEST_F(WorldTest, LookUpsFollowDeletionsAndKeepTheOrder) {
    struct Case {
        const char* name;
        std::vector<int> deleted;  // of vessels 0 to 5, in this order
        bool in_step;
    };
    const Case cases[] = {{"first between steps", {0}, false},
                          {"last between steps", {5}, false},
                          {"middle and ends between steps", {2, 0, 5}, false},
                          {"first in a step", {0}, true},
                          {"middle and ends in a step", {3, 5, 0}, true},
                          {"all in a step", {1, 3, 5, 0, 2, 4}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vek2test::SimWorld world;
        world.add_class("Probe", "ProbeModule", probe_init, probe_exit);
        std::vector<OBJHANDLE> handles;
        for (int i = 0; i < 6; ++i)
            handles.push_back(world.create(vek2sim::format("V%d", i), "Probe").handle);
        if (c.in_step) {
            // Vessel 5 deletes the others in its post-step, then itself (the world steps it last).
            auto& deleter = *static_cast<Probe*>(world.world.find("V5")->iface);
            for (int i : c.deleted) {
                if (i == 5) continue;
                deleter.delete_other = handles[static_cast<size_t>(i)];
                world.world.step(0.1);
            }
            deleter.delete_other = nullptr;
            for (int i : c.deleted) {
                if (i != 5) continue;
                deleter.delete_other = handles[5];
                world.world.step(0.1);
            }
        } else {
            for (int i : c.deleted) EXPECT_TRUE(oapiDeleteVessel(handles[static_cast<size_t>(i)]));
        }
        std::vector<int> left;
        for (int i = 0; i < 6; ++i)
            if (std::find(c.deleted.begin(), c.deleted.end(), i) == c.deleted.end())
                left.push_back(i);
        ASSERT_EQ(oapiGetVesselCount(), left.size());
        for (size_t k = 0; k < left.size(); ++k) {
            const std::string name = vek2sim::format("V%d", left[k]);
            const OBJHANDLE h = handles[static_cast<size_t>(left[k])];
            EXPECT_EQ(oapiGetVesselByIndex(static_cast<int>(k)), h) << name;
            EXPECT_EQ(oapiGetObjectByName(name.c_str()), h) << name;
            ASSERT_NE(world.world.find(h), nullptr) << name;
            EXPECT_EQ(world.world.find(h)->name, name);
            EXPECT_EQ(world.world.vessels().index_of(*world.world.find(h)), k) << name;
        }
        for (int i : c.deleted) {
            const std::string name = vek2sim::format("V%d", i);
            EXPECT_EQ(world.world.find(handles[static_cast<size_t>(i)]), nullptr) << name;
            EXPECT_EQ(oapiGetObjectByName(name.c_str()), nullptr) << name;
        }
        // A deleted vessel's name is free again; the new vessel comes last, with a new handle.
        const std::string again = vek2sim::format("V%d", c.deleted.front());
        const OBJHANDLE made = world.create(again, "Probe").handle;
        EXPECT_EQ(oapiGetVesselByIndex(static_cast<int>(left.size())), made);
        EXPECT_EQ(oapiGetObjectByName(again.c_str()), made);
        EXPECT_EQ(world.world.find(handles[static_cast<size_t>(c.deleted.front())]), nullptr);
    }
}

}  // namespace

// Every body turns with the clock, the ones no vessel is on as well: the Earth (sidereal day
// 86,164.0905 s) has turned 2 pi x 21,600 / 86,164.0905 = 1.575099 rad after six hours of
// steps of a probe on the Moon, so that its own x axis points along global (cos, 0, sin) of it.
TEST_F(WorldTest, ABodyWithoutVesselsTurnsWithTheClockToo) {
    vek2sim::Error error;
    ASSERT_TRUE(load("vessel P Probe\n  landed Moon 0 0 0\nend\n", error)) << error.text();
    for (int i = 0; i < 360; ++i) sim.world.step(60);
    const vek2sim::Body& earth = *sim.world.bodies().named("Earth");
    const double turned = 2 * 3.141592653589793 * 21600 / 86164.0905;
    const VECTOR3 x = vek2sim::to_global_axes(earth, _V(1, 0, 0));
    EXPECT_NEAR(x.x, std::cos(turned), 1e-12);
    EXPECT_NEAR(x.z, std::sin(turned), 1e-12);
    // Read again, it stays where it is until the clock moves on.
    EXPECT_EQ(vek2sim::to_global_axes(earth, _V(1, 0, 0)).z, x.z);
}
