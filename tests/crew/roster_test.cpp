// The crew manager's set-up and roster through the real host: init and its failures, the airlock
// advertised through the "UMmu" attachment point, seats, adding and removing members with the
// empty mass, the queries, and managers beyond the hundredth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crew_fixture.h"

namespace {

using crewtest::BOX;
using crewtest::CrewVessel;
using crewtest::CrewWorld;
using crewtest::EMPTY_MASS;

void expect_vector(const VECTOR3& v, double x, double y, double z, const std::string& what) {
    EXPECT_DOUBLE_EQ(v.x, x) << what;
    EXPECT_DOUBLE_EQ(v.y, y) << what;
    EXPECT_DOUBLE_EQ(v.z, z) << what;
}

// --- init ------------------------------------------------------------------------------------

TEST(CrewInit, SucceedsWithTheAddOnAndGivesTheStartValues) {
    CrewWorld sim;
    CrewVessel& v = sim.ship("Ship");
    crew::CrewManager& c = v.crew;
    EXPECT_EQ(c.state_flags, 0);  // as constructed
    EXPECT_EQ(c.init(v.GetHandle()), crew::INIT_READY);
    EXPECT_EQ(c.state_flags, crew::STATE_INITIALISED);
    EXPECT_FALSE(c.set_up());
    EXPECT_EQ(c.max_seats, 8);
    EXPECT_EQ(c.scn_loaded, -1);
    EXPECT_EQ(c.airlock_open, 1);
    EXPECT_EQ(c.crew_vessel_value, 100);
    EXPECT_STREQ(c.eva_mesh_text, "UMmu\\UMMu");
    expect_vector(c.eva_pos, 0, 0, 3, "eva_pos");
    expect_vector(c.eject_speed, 0, 2, 0, "eject_speed");
    EXPECT_EQ(c.vessel, v.GetHandle());
    EXPECT_EQ(c.warn_until, 0.0);  // version 2.0: nothing to warn about
    EXPECT_EQ(c.addon_outdated, 0);

    const crew::CrewAirlock& a = c.airlock;
    EXPECT_EQ(a.vessel, v.GetHandle());
    EXPECT_EQ(a.vessel_iface, static_cast<VESSEL*>(&v));
    EXPECT_EQ(a.attachment, nullptr);
    EXPECT_EQ(a.entered_weight, 60);
    EXPECT_EQ(a.reserved, 1000);
    EXPECT_EQ(a.free_seats, 1000);
    EXPECT_GE(a.scan_timer, 0.0);
    EXPECT_LE(a.scan_timer, 1.0);
    // Only a defined airlock makes the manager set up.
    EXPECT_EQ(c.add_member("Ann", 40, 60, 70, nullptr), 0);
}

TEST(CrewInit, FailsWithoutTheAddOnOrAHandleAndLeavesTheManagerInert) {
    CrewWorld sim(/*with_addon=*/false);
    CrewVessel& v = sim.ship("Ship");
    crew::CrewManager& c = v.crew;
    EXPECT_EQ(c.init(nullptr), crew::INIT_NO_VESSEL);
    EXPECT_EQ(c.warn_until, 0.0);  // a null handle changes nothing
    EXPECT_EQ(c.init(v.GetHandle()), crew::INIT_NO_ADDON);
    EXPECT_EQ(c.state_flags, 0);
    EXPECT_EQ(c.warn_until, 20.0);  // system time 0 + 20 s
    EXPECT_EQ(c.airlock.vessel_iface, nullptr);
    // Without a vessel interface the airlock is refused too, and every operation fails.
    EXPECT_EQ(c.define_airlock(1, BOX.x1, BOX.x2, BOX.y1, BOX.y2, BOX.z1, BOX.z2), 0);
    EXPECT_TRUE(sim.record(v).def.attachments.empty());
    EXPECT_EQ(c.add_member("Ann", 40, 60, 70, "Capt"), 0);
    EXPECT_EQ(c.set_max_seats(10), 0);
    EXPECT_EQ(c.set_eva_mesh("mmu"), 0);
    EXPECT_EQ(c.set_eva_placement(_V(1, 2, 3), _V(0, 0, 0)), 0);
    EXPECT_EQ(c.crew_count(), 0);
    EXPECT_STREQ(c.name_by_slot(0), "");
    EXPECT_EQ(c.age_by_slot(0), -1);
    EXPECT_EQ(c.eva_member("Ann"), crew::EVA_FAILED);
    EXPECT_EQ(c.eject_member("Ann"), crew::EVA_FAILED);
    EXPECT_EQ(c.load_scenario_line("UMMUCREW Capt-Ann_Lee-41-65-74"), 0);
    EXPECT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS);
}

TEST(CrewInit, ManagersAreNumberedBySuccessfulInitAndTheTableIsBuiltOnce) {
    CrewWorld sim;
    CrewVessel& first = sim.ship("First");
    EXPECT_EQ(first.crew.init(first.GetHandle()), crew::INIT_READY);
    EXPECT_EQ(first.crew.airlock_slot, 0);
    EXPECT_EQ(crew::module_data().crew_id_count, 17);  // the passenger and 16 built-in codes

    // A file that would add an entry, if the table were read again.
    sim.folder.write("config/UMMUIdConfig/ummuX-extra-Xtr.cfg", "");
    CrewVessel& second = sim.ship("Second");
    EXPECT_EQ(second.crew.init(second.GetHandle()), crew::INIT_READY);
    EXPECT_EQ(second.crew.airlock_slot, 1);
    EXPECT_EQ(crew::module_data().crew_id_count, 17);

    // A failed init takes the next number without using it up.
    std::remove(platform::native_path("modules\\UMmu.dll").c_str());
    CrewVessel& failed = sim.ship("Failed");
    EXPECT_EQ(failed.crew.init(failed.GetHandle()), crew::INIT_NO_ADDON);
    EXPECT_EQ(failed.crew.airlock_slot, 2);
    sim.folder.write(platform::native_path("modules\\UMmu.dll"), "module");
    CrewVessel& third = sim.ship("Third");
    EXPECT_EQ(third.crew.init(third.GetHandle()), crew::INIT_READY);
    EXPECT_EQ(third.crew.airlock_slot, 2);
    EXPECT_EQ(crew::module_data().crew_manager_count, 3);
}

// The module-wide pool of 100 airlock records gave the 100th and every later manager the same
// record, so those vessels advertised one another's box and seats. Every manager owns its record.
TEST(CrewInit, MoreThanAHundredManagersKeepTheirOwnAirlocks) {
    CrewWorld sim;
    constexpr int SHIPS = 103;
    std::vector<CrewVessel*> ships;
    for (int i = 0; i < SHIPS; ++i) {
        CrewVessel& v = sim.ship(crewtest::numbered("Ship", i));
        ASSERT_EQ(v.crew.init(v.GetHandle()), crew::INIT_READY) << i;
        // Each box is its own: x from -i to i.
        const float w = static_cast<float>(i);
        ASSERT_EQ(v.crew.define_airlock(i % 2, -w, w, -1, 1, -2, 2), 1) << i;
        ASSERT_EQ(v.crew.set_max_seats(1 + i % 50), 1) << i;
        ships.push_back(&v);
    }
    ASSERT_EQ(ships[101]->crew.add_member("Ann", 40, 60, 70, nullptr), 1);
    for (int i = 0; i < SHIPS; ++i) {
        const CrewVessel& v = *ships[i];
        const crew::CrewAirlock& a = v.crew.airlock;
        EXPECT_EQ(a.vessel, v.GetHandle()) << i;
        EXPECT_EQ(a.x2, static_cast<float>(i)) << i;
        const int aboard = i == 101 ? 1 : 0;
        const vek2sim::Attachment* adv = crewtest::airlock_attachment(sim.record(v));
        ASSERT_NE(adv, nullptr) << i;
        expect_vector(adv->pos, -i, i, -1, crewtest::numbered("box of ship ", i));
        expect_vector(adv->rot, i % 2, 0, 1 + i % 50 - aboard,
                      crewtest::numbered("state of ship ", i));
    }
}

// --- The airlock and its advertisement ---------------------------------------------------------

TEST(CrewAirlock, AdvertisesTheBoxStateAndFreeSeatsThroughOneAttachmentPoint) {
    CrewWorld sim;
    CrewVessel& v = sim.ship("Ship");
    crew::CrewManager& c = v.crew;
    ASSERT_EQ(c.init(v.GetHandle()), crew::INIT_READY);
    ASSERT_EQ(c.define_airlock(0, -7.0f, 4.0f, -5.0f, 3.0f, -10.0f, 10.0f), 1);
    EXPECT_TRUE(c.set_up());
    EXPECT_EQ(c.airlock_open, 0);
    const vek2sim::Attachment* a = crewtest::airlock_attachment(sim.record(v));
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->loose);
    // position (x1, x2, y1), direction (y2, z1, z2), rotation (state, reserved, free seats);
    // reserved stays 1000 until the first roster update, the free seats are 8 - 0.
    expect_vector(a->pos, -7, 4, -5, "position");
    expect_vector(a->dir, 3, -10, 10, "direction");
    expect_vector(a->rot, 0, 1000, 8, "after define");

    ASSERT_EQ(c.set_max_seats(15), 1);
    expect_vector(a->rot, 0, 0, 15, "after set_max_seats(15)");
    ASSERT_EQ(c.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    expect_vector(a->rot, 0, 0, 14, "after add_member");
    // Opening rewrites the same point: still only one.
    ASSERT_EQ(c.define_airlock(1, -7.0f, 4.0f, -5.0f, 3.0f, -10.0f, 10.0f), 1);
    a = crewtest::airlock_attachment(sim.record(v));
    ASSERT_NE(a, nullptr);
    expect_vector(a->rot, 1, 0, 14, "after opening");
    EXPECT_EQ(c.airlock_open, 1);
}

TEST(CrewAirlock, DefineRefusesABadStateOrBoxAndChangesNothing) {
    using crewtest::Box;
    struct Case {
        const char* name;
        int state;
        Box box;
    };
    const Case cases[] = {
        {"state 2", 2, BOX},
        {"state -1", -1, BOX},
        {"x1 above x2", 1, {5, 4, -5, 3, -10, 10}},
        {"y1 above y2", 1, {-7, 4, 4, 3, -10, 10}},
        {"z1 above z2", 1, {-7, 4, -5, 3, 11, 10}},
        {"a NaN corner", 1, {std::nanf(""), 4, -5, 3, -10, 10}},
    };
    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship", /*state=*/0);
    for (const Case& k : cases) {
        const Box& b = k.box;
        EXPECT_EQ(v.crew.define_airlock(k.state, b.x1, b.x2, b.y1, b.y2, b.z1, b.z2), 0) << k.name;
        EXPECT_EQ(v.crew.airlock_open, 0) << k.name;
        EXPECT_EQ(v.crew.airlock.x1, BOX.x1) << k.name;
    }
    // Equal corners are a box too.
    EXPECT_EQ(v.crew.define_airlock(1, 1, 1, 2, 2, 3, 3), 1);
}

// --- Seats -------------------------------------------------------------------------------------

TEST(CrewSeats, LimitsHoldTheRosterAndAFallenLimitBlocksChangesUntilTheCrewFits) {
    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship", 1, /*seats=*/15);
    crew::CrewManager& c = v.crew;
    EXPECT_EQ(c.set_max_seats(0), 0);
    EXPECT_EQ(c.set_max_seats(101), 0);
    EXPECT_EQ(c.max_seats, 15);
    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(c.add_member(crewtest::numbered("M", i).c_str(), 30, 60, 70, nullptr), 1);
    EXPECT_EQ(c.add_member("Sixteenth", 30, 60, 70, nullptr), 0);
    EXPECT_EQ(c.crew_count(), 15);

    // Five aboard, three seats: accepted, and the airlock advertises 3 - 5 = -2 free seats.
    for (int i = 5; i < 15; ++i) ASSERT_EQ(c.remove_member(crewtest::numbered("M", i).c_str()), 1);
    ASSERT_EQ(c.set_max_seats(3), 1);
    EXPECT_EQ(c.airlock.free_seats, -2);
    EXPECT_EQ(c.add_member("Another", 30, 60, 70, nullptr), 0);
    EXPECT_EQ(c.set_max_seats(10), 0);  // 5 aboard > 3 seats
    ASSERT_EQ(c.remove_member("M0"), 1);
    EXPECT_EQ(c.set_max_seats(10), 0);  // 4 > 3
    ASSERT_EQ(c.remove_member("M1"), 1);
    EXPECT_EQ(c.set_max_seats(100), 1);  // 3 aboard, 3 seats
    EXPECT_EQ(c.airlock.free_seats, 97);
}

// --- Adding and removing -----------------------------------------------------------------------

TEST(CrewRoster, AddMemberHoldsTheNumbersToTheirRangesAndCarriesTheWeight) {
    struct Case {
        int age, pulse, weight;        // given
        int s_age, s_pulse, s_weight;  // stored
    };
    const Case cases[] = {
        {0, -5, 2, 1, 0, 5},      {200, 250, 1000, 140, 180, 300},
        {1, 0, 5, 1, 0, 5},       {140, 180, 300, 140, 180, 300},
        {41, 65, 74, 41, 65, 74}, {-2147483647 - 1, 2147483647, -2147483647 - 1, 1, 180, 5},
    };
    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship", 1, 100);
    double total = 0;
    int slot = 0;
    for (const Case& k : cases) {
        const std::string what =
            std::to_string(k.age) + "/" + std::to_string(k.pulse) + "/" + std::to_string(k.weight);
        ASSERT_EQ(v.crew.add_member("Ann", k.age, k.pulse, k.weight, nullptr), 1) << what;
        const crew::CrewMember& m = v.crew.roster[slot++];
        EXPECT_EQ(m.age, k.s_age) << what;
        EXPECT_EQ(m.pulse, k.s_pulse) << what;
        EXPECT_EQ(m.weight, k.s_weight) << what;
        total += k.s_weight;
        EXPECT_EQ(v.crew.crew_weight_total, total) << what;
        EXPECT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS + total) << what;
        EXPECT_EQ(v.crew.airlock.free_seats, 100 - slot) << what;
    }
}

TEST(CrewRoster, AddMemberCleansTheNameAndCutsNameAndCode) {
    struct Case {
        const char* name;
        const char* code;
        const char* s_name;
        const char* s_code;
    };
    const Case cases[] = {
        {"Ann-Kim Lo", "Capt", "Ann Kim Lo", "Capt"},
        {"Ka'ri-2", nullptr, "Ka ri 2", ""},
        {"Abcdefghijklmnopqrstuvwxyz0123", "", "Abcdefghijklmnopqrstuvwxy", ""},  // 30 -> 25
        {"\xC3\xA9lo\tx", "Technician", "  lo x", "Tech"},  // bytes above 127 and a tab
        {"Bo_Ng", "A-B", "Bo Ng", "A-B"},
    };
    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship", 1, 100);
    for (const Case& k : cases) {
        ASSERT_EQ(v.crew.add_member(k.name, 30, 60, 70, k.code), 1) << k.name;
        const int s = v.crew.crew_count() - 1;
        EXPECT_STREQ(v.crew.name_by_slot(s), k.s_name) << k.name;
        EXPECT_STREQ(v.crew.function_by_slot(s), k.s_code) << k.name;
    }
}

// A member without a name can be neither found nor saved and read back (an empty name field is
// refused when the scenario is read), so an empty name is refused when the member is added.
TEST(CrewRoster, EmptyNameIsRefusedSoThatEveryMemberCanBeSavedAndReadBack) {
    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship");
    EXPECT_EQ(v.crew.add_member("", 30, 60, 70, "Capt"), 0);
    EXPECT_EQ(v.crew.add_member(nullptr, 30, 60, 70, "Capt"), 0);
    EXPECT_EQ(v.crew.crew_count(), 0);
    EXPECT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS);
}

TEST(CrewRoster, RemoveMemberMovesTheLastMemberIntoTheGap) {
    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship");
    crew::CrewManager& c = v.crew;
    ASSERT_EQ(c.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    ASSERT_EQ(c.add_member("Bo Ng", 30, 70, 80, nullptr), 1);
    ASSERT_EQ(c.add_member("Cy Fox", 50, 72, 90, "Doc"), 1);
    EXPECT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS + 244);  // 74 + 80 + 90

    EXPECT_EQ(c.remove_member("Nobody"), 0);
    EXPECT_EQ(c.remove_member(nullptr), 0);
    EXPECT_EQ(c.remove_member("bo ng"), 1);  // letter case ignored
    EXPECT_EQ(crewtest::roster_text(c), "Capt/Ann Lee/41/65/74, Doc/Cy Fox/50/72/90");
    EXPECT_EQ(c.crew_count(), 2);
    EXPECT_EQ(c.crew_weight_total, 164);
    EXPECT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS + 164);
    EXPECT_EQ(c.airlock.free_seats, 13);
    // Removing the last slot moves nobody.
    EXPECT_EQ(c.remove_member("Cy Fox"), 1);
    EXPECT_EQ(crewtest::roster_text(c), "Capt/Ann Lee/41/65/74");
}

TEST(CrewRoster, EmptyMassChangesAreRelativeToWhatTheVesselHasNow) {
    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship");
    ASSERT_EQ(v.crew.add_member("Ann", 41, 65, 74, nullptr), 1);
    v.SetEmptyMass(5000);  // the vessel changes its own mass meanwhile
    ASSERT_EQ(v.crew.remove_member("Ann"), 1);
    EXPECT_EQ(CrewWorld::empty_mass(v), 5000 - 74);
}

// --- Queries -----------------------------------------------------------------------------------

TEST(CrewRoster, QueriesGiveTheirFailureValuesOutsideTheRosterAndMatchWholeNames) {
    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship");
    crew::CrewManager& c = v.crew;
    EXPECT_EQ(c.age_by_name("Ann Lee"), -1);  // empty roster
    ASSERT_EQ(c.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    ASSERT_EQ(c.add_member("Ann Lee", 52, 65, 74, "Doc"), 1);
    for (int slot : {-1, 2, 100, 1000}) {
        EXPECT_STREQ(c.name_by_slot(slot), "") << slot;
        EXPECT_STREQ(c.function_by_slot(slot), "") << slot;
        EXPECT_EQ(c.age_by_slot(slot), -1) << slot;
    }
    EXPECT_EQ(c.age_by_slot(1), 52);
    EXPECT_EQ(c.age_by_name("ANN LEE"), 41);  // the lowest slot of that name
    EXPECT_STREQ(c.function_by_name("ann lee"), "Capt");
    EXPECT_EQ(c.age_by_name("Ann"), -1);  // whole names only
    EXPECT_EQ(c.age_by_name(nullptr), -1);
    EXPECT_STREQ(c.function_by_name("Ann Le"), "");
    // A name of 40 or more characters never matches, even where its first part would.
    const std::string long_name = "Ann Lee" + std::string(33, ' ');
    EXPECT_EQ(c.age_by_name(long_name.c_str()), -1);
    EXPECT_EQ(c.remove_member(long_name.c_str()), 0);
    EXPECT_STREQ(c.last_eva_name(), "");
    EXPECT_STREQ(c.last_entered_name(), "");
}

}  // namespace
