// The VEK2 module's entry points and its object's life: construction, the sound set-up after
// creation, deletion, and vessels that do not share state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vek2_fixture.h"

namespace {

// Keeps the log's own order, since the tests compare the whole sequence and not just which sounds
// occur.
std::vector<std::string> sound_events(const vek2sim::FlightLog& log) {
    std::vector<std::string> out;
    for (const std::string& e : log.captured())
        if (e.rfind("sound ", 0) == 0) out.push_back(e);
    return out;
}

TEST(Vek2Module, VersionQueries) {
    EXPECT_EQ(GetModuleVersion(), 20100830);  // "Aug 30 2010"
    EXPECT_EQ(GetModuleVersion(), 20100830);  // kept from the first call
    EXPECT_STREQ(ModuleDate(), "Jul 21 2014");
}

// No world is made here, so the null check has to work without a running simulator.
TEST(Vek2Module, ExitWithNullDoesNothing) {
    ovcExit(nullptr);
}

TEST(Vek2Vessel, NewVesselStartsClosedAndUnarmed) {
    vek2test::Vek2World sim;
    VEK2& v = sim.vek2("VEK2-1");
    EXPECT_EQ(v.gear_status, DOOR_CLOSED);
    EXPECT_EQ(v.ramp_status, DOOR_CLOSED);
    EXPECT_EQ(v.land_status, DOOR_CLOSED);
    // Exact comparison is right for these doubles: no step has run yet, so nothing has been added
    // to them.
    EXPECT_EQ(v.gear_proc, 0.0);
    EXPECT_EQ(v.ramp_proc, 0.0);
    EXPECT_EQ(v.land_proc, 0.0);
    EXPECT_EQ(v.engine_on, 0);
}

TEST(Vek2Vessel, LifecycleRunsInTheOrderTheVesselReliesOn) {
    vek2test::Vek2World sim;
    sim.vek2("VEK2-1");
    // Creation alone never reaches clbkPostStep; this one step adds the last entry of the expected
    // list.
    sim.world.step(0.05);
    sim.world.events().enable(true);
    // The entry points and callbacks only; the calls the vessel makes in them are left out.
    std::vector<std::string> callbacks;
    for (const std::string& c : sim.world.events().calls("VEK2-1"))
        if (c.rfind("ovc", 0) == 0 || c.rfind("clbk", 0) == 0) callbacks.push_back(c);
    EXPECT_EQ(callbacks,
              (std::vector<std::string>{"ovcInit VEK1A", "clbkSetClassCaps", "clbkLoadStateEx",
                                        "clbkPostCreation", "clbkPostStep"}));
}

TEST(Vek2Vessel, PostCreationSetsUpItsSoundsInOrder) {
    vek2test::Vek2World sim;
    VEK2& v = sim.vek2("VEK2-1");
    EXPECT_EQ(v.sound_id, 0);
    const std::string folder = "Sound\\_CustomVesselsSounds\\VEK2\\";
    // install_waves is not called, so neither wave is in the working folder and both loads are
    // logged as missing. The ID on each load line is the add-on's slot for that wave, and the
    // options must follow the loads.
    EXPECT_EQ(
        sound_events(sim.log),
        (std::vector<std::string>{
            "sound VEK2-1 connect 0", "sound VEK2-1 load 51 " + folder + "gear.wav 2 missing",
            "sound VEK2-1 load 52 " + folder + "LAND.wav 2 missing", "sound VEK2-1 option 5 1",
            "sound VEK2-1 option 6 1", "sound VEK2-1 option 7 1", "sound VEK2-1 option 13 1",
            "sound VEK2-1 option 14 1", "sound VEK2-1 option 16 0", "sound VEK2-1 option 17 0"}));
}

TEST(Vek2Vessel, TwoVesselsAreSeparateObjectsWithSeparateSoundIds) {
    vek2test::Vek2World sim;
    VEK2& a = sim.vek2("VEK2-1");
    VEK2& b = sim.vek2("VEK2-2");
    EXPECT_NE(&a, &b);
    EXPECT_EQ(a.sound_id, 0);
    EXPECT_EQ(b.sound_id, 1);
    // Only the first vessel is changed, and the step then runs both, so state shared between the
    // objects would show up in the second one.
    a.gear_status = DOOR_OPENING;
    a.engine_on = 1;
    sim.world.step(0.1);
    EXPECT_EQ(b.gear_status, DOOR_CLOSED);
    EXPECT_EQ(b.engine_on, 0);
}

TEST(Vek2Vessel, WithoutTheSoundAddOnItLoadsAndRunsSilently) {
    vek2test::Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1");
    // Connected vessels count up from 0, so -1 cannot be mistaken for a real sound ID.
    EXPECT_EQ(v.sound_id, -1);
    // Twenty steps of 0.05 s fly one second, enough for per-step sound calls to appear in the log
    // if there were any.
    for (int i = 0; i < 20; ++i) sim.world.step(0.05);
    EXPECT_TRUE(sound_events(sim.log).empty());
    EXPECT_NE(sim.folder.read("OrbiterSound_Log.txt").find("not installed or activated"),
              std::string::npos);
}

TEST(Vek2Vessel, DeletedVesselIsReleasedThroughTheModule) {
    vek2test::Vek2World sim;
    sim.vek2("VEK2-1");
    // The handle is fetched before the deletion because it is looked up again afterwards, when the
    // name no longer leads to a vessel.
    OBJHANDLE h = oapiGetObjectByName("VEK2-1");
    EXPECT_TRUE(oapiDeleteVessel(h));
    // Being the last recorded call, ovcExit also shows that no callback reaches the vessel after
    // its release.
    EXPECT_EQ(sim.world.events().calls("VEK2-1").back(), "ovcExit");
    EXPECT_EQ(oapiGetVesselInterface(h), nullptr);
}

}  // namespace
