// The crew of a VEK2 through the real host and the real crew add-on: its set-up, the crew keys
// with their messages and the modifier rule, the ramp opening the airlock, the add-crew dialog
// driven through the host's input boxes, the add-on check, and the crew's scenario lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vek2_fixture.h"
#include "vessel/crew_setup.h"

namespace {

using vek2test::Vek2World;
constexpr vek2sim::BoxAnswer ACCEPTED = vek2sim::BoxAnswer::ACCEPTED;
constexpr vek2sim::BoxAnswer REFUSED = vek2sim::BoxAnswer::REFUSED;

constexpr const char* WELCOME =
    "Welcome aboard ! E=EVA 1,2=select UMmu D=Open/Close airlock S=info M=add crew";

class Crew : public ::testing::Test {
protected:
    // Ann Lee (Capt, 41, pulse 65, 74 kg) and Bo Ng (no function, 30, pulse 70, 80 kg) aboard.
    void board_two() {
        ASSERT_EQ(v.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
        ASSERT_EQ(v.crew.add_member("Bo Ng", 30, 70, 80, nullptr), 1);
    }
    int press(unsigned key, bool shift = false, bool ctrl = false) {
        return press_key(sim.world, key, shift, ctrl);
    }
    double empty_mass() { return oapiGetEmptyMass(v.GetHandle()); }

    Vek2World sim{/*with_sound=*/false};
    VEK2& v = sim.vek2("VEK2-1");
};

TEST_F(Crew, SetUpDefinesTheClosedAirlockFifteenSeatsAndPostsTheWelcome) {
    EXPECT_EQ(v.crew.crew_count(), 0);
    EXPECT_EQ(v.crew_selected, 0);
    EXPECT_STREQ(v.hud_message, WELCOME);
    // The "UMmu" attachment advertises the box -7..4, -5..3, -10..10, closed, 15 free seats.
    ATTACHMENTHANDLE a = v.GetAttachmentHandle(false, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(v.GetAttachmentId(a), "UMmu");
    VECTOR3 pos, dir, rot;
    v.GetAttachmentParams(a, pos, dir, rot);
    EXPECT_EQ(pos.x, -7.0);
    EXPECT_EQ(pos.y, 4.0);
    EXPECT_EQ(pos.z, -5.0);
    EXPECT_EQ(dir.x, 3.0);
    EXPECT_EQ(dir.y, -10.0);
    EXPECT_EQ(dir.z, 10.0);
    EXPECT_EQ(rot.x, 0.0);
    EXPECT_EQ(rot.z, 15.0);
    // The add-on is current (version 2.0): the debug line stays empty.
    sim.world.step(0.1);
    EXPECT_STREQ(oapiDebugString(), "");
}

TEST_F(Crew, TheRampKeyOpensAndClosesTheAirlockAtThePress) {
    board_two();
    EXPECT_EQ(press(OAPI_KEY_E), 1);
    EXPECT_STREQ(v.hud_message, "Error, airlock is closed, unable to EVA");
    EXPECT_EQ(press(OAPI_KEY_D), 0);  // the ramp starts to open; the airlock is open at once
    EXPECT_EQ(v.ramp_status, DOOR_OPENING);
    EXPECT_EQ(v.ramp_proc, 0.0);
    EXPECT_EQ(press(OAPI_KEY_D), 0);  // closing again
    EXPECT_EQ(press(OAPI_KEY_E), 1);
    EXPECT_STREQ(v.hud_message, "Error, airlock is closed, unable to EVA");
    EXPECT_EQ(v.crew.crew_count(), 2);
}

TEST_F(Crew, EvaSendsTheSelectedMemberOutAsACrewVesselAndLightensTheShip) {
    board_two();
    const double before = empty_mass();
    press(OAPI_KEY_D);
    press(OAPI_KEY_1);  // slot 1: Bo Ng
    EXPECT_EQ(v.crew_selected, 1);
    press(OAPI_KEY_2);  // back to slot 0: Ann Lee
    EXPECT_EQ(press(OAPI_KEY_E), 1);
    EXPECT_STREQ(v.hud_message, "EVA OK - Ann Lee left the ship");
    EXPECT_EQ(v.crew_selected, 0);
    EXPECT_EQ(v.crew.crew_count(), 1);
    EXPECT_STREQ(v.crew.name_by_slot(0), "Bo Ng");
    EXPECT_EQ(empty_mass(), before - 74);
    EXPECT_NE(sim.world.find("UMmu_Capt-Ann_Lee"), nullptr);
}

TEST_F(Crew, SelectionKeysStayWithinTheRosterAndShowTheSlot) {
    EXPECT_EQ(press(OAPI_KEY_1), 1);
    EXPECT_STREQ(v.hud_message, "Sorry no one aboard unable to select");
    board_two();
    press(OAPI_KEY_1);
    EXPECT_STREQ(
        v.hud_message,
        "Slot 1   \"Bo Ng\" aged 30 Selected for EVA or Transfer, please press \"E\" to EVA");
    press(OAPI_KEY_1);  // the last slot is kept, no wrap-around
    EXPECT_EQ(v.crew_selected, 1);
    press(OAPI_KEY_2);
    EXPECT_STREQ(
        v.hud_message,
        "Slot 0 Capt \"Ann Lee\" aged 41 Selected for EVA or Transfer, please press \"E\" to EVA");
    press(OAPI_KEY_2);
    EXPECT_EQ(v.crew_selected, 0);
}

TEST_F(Crew, InfoEjectionAndSuitKeysPostTheirMessages) {
    press(OAPI_KEY_S);
    EXPECT_STREQ(v.hud_message, "0 souls aboard ship VEK2-1, 15 seats available");
    board_two();
    press(OAPI_KEY_S);
    EXPECT_STREQ(v.hud_message, "2 souls aboard ship VEK2-1, 13 seats available");

    press(OAPI_KEY_1);
    EXPECT_EQ(press(OAPI_KEY_ESCAPE), 1);  // with the airlock closed
    EXPECT_STREQ(v.hud_message, "Bo Ng EJECTED");
    EXPECT_EQ(v.crew_selected, 0);
    EXPECT_NE(sim.world.find("UMmu_Bo_Ng"), nullptr);

    EXPECT_EQ(press(OAPI_KEY_C), 1);
    EXPECT_STREQ(v.hud_message, "Mesh changed");
}

TEST_F(Crew, AFailedEjectionPostsNothingAndStillResetsTheSelection) {
    v.PostHudMessage("before");
    EXPECT_EQ(press(OAPI_KEY_ESCAPE), 1);  // nobody aboard
    EXPECT_STREQ(v.hud_message, "before");
    EXPECT_EQ(v.crew_selected, 0);
}

// E, 1, 2, Escape, M and D do nothing with Shift or Control held and leave the key to the
// simulator; S and C act all the same.
TEST_F(Crew, PlainOnlyKeysDoNothingWithShiftOrControl) {
    board_two();
    struct Case {
        const char* name;
        unsigned key;
        int result;  // with Shift or Control held
    };
    const Case cases[] = {
        {"E", OAPI_KEY_E, 0},           {"1", OAPI_KEY_1, 0}, {"2", OAPI_KEY_2, 0},
        {"Escape", OAPI_KEY_ESCAPE, 0}, {"M", OAPI_KEY_M, 0}, {"D", OAPI_KEY_D, 0},
        {"S", OAPI_KEY_S, 1},           {"C", OAPI_KEY_C, 1},
    };
    for (const Case& c : cases) {
        for (const bool shift : {true, false}) {
            v.PostHudMessage("before");
            EXPECT_EQ(press(c.key, shift, !shift), c.result) << c.name;
            if (c.result == 0) {
                EXPECT_STREQ(v.hud_message, "before") << c.name;
            } else {
                EXPECT_STRNE(v.hud_message, "before") << c.name;
            }
        }
    }
    EXPECT_EQ(v.ramp_status, DOOR_CLOSED);
    EXPECT_EQ(v.crew.crew_count(), 2);
    sim.world.step(0.1);
    EXPECT_EQ(v.add_crew.add_crew_state, 0);  // M started nothing
}

// M opens the name box on the next step, each accepted text the next box, and the member is
// added on the step after the function: pulse 70 and weight 70 kg.
TEST_F(Crew, TheAddCrewDialogAddsAMemberThroughTheHostsInputBoxes) {
    const double before = empty_mass();
    EXPECT_EQ(press(OAPI_KEY_M), 0);
    sim.world.step(0.1);
    ASSERT_TRUE(sim.world.display().input_box.open);
    EXPECT_EQ(sim.world.display().input_box.title, "Enter new crew's name (or escape)");
    EXPECT_EQ(answer_input_box(sim.world, "A"), REFUSED);  // one letter is refused; the box stays
    EXPECT_EQ(answer_input_box(sim.world, "Ann-Kim Lo"), ACCEPTED);
    sim.world.step(0.1);
    EXPECT_EQ(sim.world.display().input_box.title, "Enter crew's age");
    EXPECT_EQ(answer_input_box(sim.world, "42 years"), ACCEPTED);
    sim.world.step(0.1);
    EXPECT_EQ(sim.world.display().input_box.title,
              "Enter function (Capt,Sec,Vip,Sci,Doc,Tech,Crew,Pax)");
    EXPECT_EQ(answer_input_box(sim.world, "Technician"), ACCEPTED);
    sim.world.step(0.1);
    EXPECT_STREQ(v.hud_message, "Crew \"Ann-Kim Lo\" aged 42 added to vessel");
    ASSERT_EQ(v.crew.crew_count(), 1);
    EXPECT_STREQ(v.crew.name_by_slot(0), "Ann Kim Lo");
    EXPECT_STREQ(v.crew.function_by_slot(0), "Tech");
    EXPECT_EQ(v.crew.age_by_slot(0), 42);
    EXPECT_EQ(empty_mass(), before + 70);
}

TEST_F(Crew, TheDialogEndsInAnErrorWhenEverySeatIsTaken) {
    for (int i = 0; i < 15; ++i) ASSERT_EQ(v.crew.add_member("Pax", 30, 70, 70, nullptr), 1);
    press(OAPI_KEY_M);
    for (const char* text : {"Zed Full", "30", "Pax"}) {
        sim.world.step(0.1);
        ASSERT_EQ(answer_input_box(sim.world, text), ACCEPTED);
    }
    sim.world.step(0.1);
    EXPECT_STREQ(v.hud_message, "ERROR: Crew not added (vessel full?)");
    EXPECT_EQ(v.crew.crew_count(), 15);
}

// Docked top to top with both airlocks open, E sends a member across; a second E before the
// partner has taken the first is refused, since every transfer passes through one file.
TEST_F(Crew, ASecondTransferWaitsUntilTheFirstIsTakenAboard) {
    board_two();
    VEK2& partner = sim.vek2("VEK2-2");
    vek2sim::Error error;
    ASSERT_TRUE(dock(sim.world, *sim.world.find("VEK2-1"), 0, *sim.world.find("VEK2-2"), 0, error))
        << error;
    const vek2_crew::AirlockBox& b = vek2_crew::AIRLOCK_BOX;
    for (VEK2* ship : {&v, &partner})
        ship->crew.define_airlock(vek2_crew::AIRLOCK_OPEN, b.x1, b.x2, b.y1, b.y2, b.z1, b.z2);
    EXPECT_EQ(press(OAPI_KEY_E), 1);
    EXPECT_STREQ(v.hud_message, "Transfer to docked ship Ok - Ann Lee transfered");
    EXPECT_NE(sim.world.find("UMmuTVEK2-2"), nullptr);
    EXPECT_EQ(press(OAPI_KEY_E), 1);
    EXPECT_STREQ(v.hud_message, "Error, another transfer is still under way, unable to transfer");
    EXPECT_EQ(v.crew.crew_count(), 1);
    for (int i = 0; i < 30 && partner.crew.crew_count() == 0; ++i) sim.world.step(0.05);
    EXPECT_EQ(partner.crew.crew_count(), 1);
    EXPECT_STREQ(partner.crew.name_by_slot(0), "Ann Lee");
    EXPECT_EQ(press(OAPI_KEY_E), 1);  // the way is free again
    EXPECT_STREQ(v.hud_message, "Transfer to docked ship Ok - Bo Ng transfered");
}

// A member sent across to a ship that is deleted before it takes her comes back: aboard when a
// seat is free, else outside at the EVA place; the HUD says which.
TEST(CrewTransferBack, TheHudSaysWhereAMemberSentToAShipThatHasGoneIs) {
    struct Case {
        int seats;  // of VEK2-1 once she has left
        const char* hud;
        int aboard;
    };
    const Case cases[] = {
        {15, "Transfer failed, docked ship gone - Capt \"Ann Lee\" aged 41 is back aboard", 2},
        {1, "Transfer failed, docked ship gone - Ann Lee is outside, no seat free", 1},
    };
    for (const Case& k : cases) {
        Vek2World sim{/*with_sound=*/false};
        VEK2& v = sim.vek2("VEK2-1");
        ASSERT_EQ(v.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
        ASSERT_EQ(v.crew.add_member("Bo Ng", 30, 70, 80, nullptr), 1);
        VEK2& partner = sim.vek2("VEK2-2");
        vek2sim::Error error;
        ASSERT_TRUE(
            dock(sim.world, *sim.world.find("VEK2-1"), 0, *sim.world.find("VEK2-2"), 0, error))
            << error;
        const vek2_crew::AirlockBox& b = vek2_crew::AIRLOCK_BOX;
        for (VEK2* ship : {&v, &partner})
            ship->crew.define_airlock(vek2_crew::AIRLOCK_OPEN, b.x1, b.x2, b.y1, b.y2, b.z1, b.z2);
        EXPECT_EQ(press_key(sim.world, OAPI_KEY_E, false, false), 1);
        ASSERT_STREQ(v.hud_message, "Transfer to docked ship Ok - Ann Lee transfered");
        ASSERT_EQ(v.crew.set_max_seats(k.seats), 1);
        ASSERT_TRUE(sim.world.delete_vessel(*sim.world.find("VEK2-2")));
        // The look for transfers to bring back runs every quarter second.
        for (int i = 0; i < 30 && sim.world.find("UMmuTVEK2-2") != nullptr; ++i)
            sim.world.step(0.05);
        EXPECT_STREQ(v.hud_message, k.hud) << k.seats;
        EXPECT_EQ(v.crew.crew_count(), k.aboard) << k.seats;
    }
}

TEST(CrewWithoutTheAddOn, TheDebugLineSaysTheCrewIsNotSetUpAndNothingElseChanges) {
    Vek2World sim(/*with_sound=*/false, /*with_crew_addon=*/false);
    VEK2& v = sim.vek2("VEK2-1");
    sim.world.step(0.1);
    EXPECT_STREQ(oapiDebugString(), "VEK2 ERROR UMMU 2.0 not properly initialised in your code.");
    EXPECT_EQ(v.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 0);
    press_key(sim.world, OAPI_KEY_E, false, false);
    EXPECT_STREQ(v.hud_message, "Misc error with UMMU install it again");
    // The gear still works.
    press_key(sim.world, OAPI_KEY_G, false, false);
    EXPECT_EQ(v.gear_status, DOOR_OPENING);
}

// Crew lines come after the vessel's own lines and go back in unchanged; the first line of the
// block replaces the crew that set-up gave the vessel.
TEST(CrewScenario, CrewLinesAreSavedAfterTheVesselsLinesAndReadBackUnchanged) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2(
        "VEK2-1", {"GEAR 1 1.0000", "UMMUCREW Capt-Ann_Lee-41-65-74", "UMMUCREW -Bo_Ng-30-70-80"});
    EXPECT_EQ(v.crew.crew_count(), 2);
    const std::string saved = Vek2World::saved_lines(v);
    EXPECT_NE(saved.find("  ENGINESTART 0 \n  UMMUCREW Capt-Ann_Lee-41-65-74\n"
                         "  UMMUCREW -Bo_Ng-30-70-80\n"),
              std::string::npos)
        << saved;
}

// A scenario saved with the ramp open or opening brings the airlock back open; closed or closing
// leaves it closed, as set-up made it.
TEST(CrewScenario, TheAirlockFollowsTheLoadedRamp) {
    struct Case {
        const char* ramp;
        double state;  // advertised: 1 open, 0 closed
    };
    const Case cases[] = {
        {"RAMP 1 1.0000", 1},
        {"RAMP 3 0.5000", 1},
        {"RAMP 0 0.0000", 0},
        {"RAMP 2 0.5000", 0},
    };
    for (const Case& c : cases) {
        Vek2World sim(/*with_sound=*/false);
        VEK2& v = sim.vek2("VEK2-1", {c.ramp, "UMMUCREW Capt-Ann_Lee-41-65-74"});
        VECTOR3 pos, dir, rot;
        v.GetAttachmentParams(v.GetAttachmentHandle(false, 0), pos, dir, rot);
        EXPECT_EQ(rot.x, c.state) << c.ramp;
        press_key(sim.world, OAPI_KEY_E, false, false);
        EXPECT_EQ(v.crew.crew_count(), c.state == 1 ? 0 : 1) << c.ramp;
    }
}

}  // namespace
