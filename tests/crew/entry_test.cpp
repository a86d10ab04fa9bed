// Crew entry through the real host: the strict box test in the ship's frame, what a crew vessel
// must show, the member it gives back, one vessel a scan, the scan timer, the focus, and the
// crew vessels that stay outside because taking them would lose the person.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crew_fixture.h"

namespace {

using crewtest::CrewVessel;
using crewtest::CrewWorld;
using crewtest::EMPTY_MASS;

// The ship flies here, m from the Moon's centre (the global origin), with its axes along the
// global ones: a place in its frame is this plus the place, exactly.
const VECTOR3 SHIP_POS = _V(2.0e6, 0, 0);

// One scan now: the timer is put where the next step of any length starts a scan, and a step of
// a microsecond runs it; nothing moves by a measurable amount (well below the last bit of 2e6).
void scan_now(CrewWorld& sim, std::initializer_list<CrewVessel*> ships) {
    for (CrewVessel* s : ships) s->crew.airlock.scan_timer = crew::SCAN_INTERVAL;
    sim.world.step(1e-6);
}

bool exists(const CrewWorld& sim, const std::string& name) {
    return sim.world.find(name) != nullptr;
}

TEST(CrewEntry, OnlyACrewVesselStrictlyInsideTheBoxComesAboard) {
    // The box runs from -7 to 4 m in x, -5 to 3 m in y and -10 to 10 m in z.
    struct Case {
        const char* name;
        VECTOR3 at;  // in the ship's frame, m
        bool inside;
    };
    const Case cases[] = {
        {"origin", _V(0, 0, 0), true},
        {"near the +x+y+z corner", _V(3.999, 2.999, 9.999), true},
        {"near the -x-y-z corner", _V(-6.999, -4.999, -9.999), true},
        {"on the x2 face", _V(4, 0, 0), false},
        {"on the x1 face", _V(-7, 0, 0), false},
        {"on the y2 face", _V(0, 3, 0), false},
        {"on the y1 face", _V(0, -5, 0), false},
        {"on the z2 face", _V(0, 0, 10), false},
        {"on the z1 face", _V(0, 0, -10), false},
        {"on an edge", _V(4, 3, 0), false},
        {"beyond x2", _V(4.5, 0, 0), false},
        {"beyond z1", _V(0, 0, -12), false},
    };
    for (const Case& k : cases) {
        CrewWorld sim;
        CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
        sim.walker("UMmu_Capt-Ann_Lee", ship, k.at);
        scan_now(sim, {&ship});
        EXPECT_EQ(!exists(sim, "UMmu_Capt-Ann_Lee"), k.inside) << k.name;
        EXPECT_EQ(ship.crew.crew_count(), k.inside ? 1 : 0) << k.name;
        EXPECT_EQ(ship.entries, k.inside ? std::vector<int>{1} : std::vector<int>{}) << k.name;
    }
}

TEST(CrewEntry, TheBoxIsTakenInTheShipsFrame) {
    // The ship turned a quarter turn about its y axis: its rows (0,0,1), (0,1,0), (-1,0,0) take
    // its frame into the global one, so the global offset (0, 0, 8), inside an unturned box, is
    // (-8, 0, 0) in the ship's frame: beyond x1 = -7. The offset (0, 0, -3) is (3, 0, 0): inside.
    struct Case {
        VECTOR3 offset;  // global, m from the ship
        bool inside;
    };
    for (const Case& k : {Case{_V(0, 0, 8), false}, Case{_V(0, 0, -3), true}}) {
        CrewWorld sim;
        CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
        sim.record(ship).rot = _M(0, 0, 1, 0, 1, 0, -1, 0, 0);
        vek2sim::Vessel& w = sim.walker("UMmu_Ann_Lee", ship, _V(0, 0, 0));
        w.rot = _M(1, 0, 0, 0, 1, 0, 0, 0, 1);
        w.rpos = _V(SHIP_POS.x + k.offset.x, k.offset.y, k.offset.z);
        scan_now(sim, {&ship});
        EXPECT_EQ(ship.crew.crew_count(), k.inside ? 1 : 0) << k.offset.z;
    }
}

TEST(CrewEntry, ACrewVesselMustCarryTheMemberInItsLastAttachmentToAParent) {
    struct Case {
        const char* name;
        std::vector<std::string> ids;  // its attachments to a parent, in order
        bool taken;
    };
    const Case cases[] = {
        {"seat, then U-Mm", {"Seat", "U-Mm"}, true},
        {"U-Mm alone", {"U-Mm"}, false},
        {"seat alone", {"Seat"}, false},
        {"U-Mm, then another", {"U-Mm", "Seat"}, false},
        {"another id last", {"Seat", "U-MM"}, false},
        {"three, U-Mm last", {"Seat", "Rope", "U-Mm"}, true},
    };
    for (const Case& k : cases) {
        CrewWorld sim;
        CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
        vek2sim::Vessel& w = sim.walker("UMmu_Ann_Lee", ship, _V(0, 0, 0), 41, 65, 74, nullptr);
        w.def.attachments.clear();  // the class's own seat goes; the case gives them all
        for (const std::string& id : k.ids)
            w.iface->CreateAttachment(true, _V(41, 65, 74), _V(0, 0, 0), _V(0, 0, 0), id.c_str(),
                                      false);
        scan_now(sim, {&ship});
        EXPECT_EQ(ship.crew.crew_count(), k.taken ? 1 : 0) << k.name;
        EXPECT_EQ(!exists(sim, "UMmu_Ann_Lee"), k.taken) << k.name;
    }
}

TEST(CrewEntry, AVesselOfAnotherClassIsNeverTaken) {
    CrewWorld sim;
    CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
    CrewVessel& other = sim.ship("UMmu_Ann_Lee");  // a crew ship class, named like a crew vessel
    other.CreateAttachment(true, _V(0, 0, 0), _V(0, 0, 0), _V(0, 0, 0), "Seat", false);
    other.CreateAttachment(true, _V(41, 65, 74), _V(0, 0, 0), _V(0, 0, 0), "U-Mm", false);
    place(sim.world, sim.record(other), sim.record(ship), _V(0, 0, 0));
    scan_now(sim, {&ship});
    EXPECT_TRUE(exists(sim, "UMmu_Ann_Lee"));
    EXPECT_EQ(ship.crew.crew_count(), 0);
}

TEST(CrewEntry, TheNameGivesBackTheMemberAndTheAttachmentItsNumbers) {
    struct Case {
        const char* vessel;
        int age, pulse, weight;  // on the attachment
        const char* member;      // the roster entry, CODE/NAME/AGE/PULSE/WEIGHT
    };
    const Case cases[] = {
        {"UMmu_Ann_Lee", 41, 65, 74, "/Ann Lee/41/65/74"},
        {"UMmu_Capt-Ann_Lee", 41, 65, 74, "Capt/Ann Lee/41/65/74"},
        // a clash number becomes part of the name
        {"UMmu_Capt-Ann_Lee1", 41, 65, 74, "Capt/Ann Lee1/41/65/74"},
        // the code is cut to 4 characters, the numbers limited to 1-140, 0-180 and 5-300
        {"UMmu_Technician-Bo_Ng", 200, -5, 1000, "Tech/Bo Ng/140/0/300"},
        {"UMmu_Doc-Cy", 0, 250, 2, "Doc/Cy/1/180/5"},
        // an empty code before the separator
        {"UMmu_-Di", 30, 70, 80, "/Di/30/70/80"},
        // the name keeps 25 characters
        {"UMmu_Abcdefghijklmnopqrstuvwxyz", 30, 70, 80, "/Abcdefghijklmnopqrstuvwxy/30/70/80"},
        // the name is cleaned, and so is the name last entered, by which the arrival message
        // finds the member
        {"UMmu_Sci-Ka'ri", 41, 65, 74, "Sci/Ka ri/41/65/74"},
        // an escaped code ahead of "--" comes back whole; any other "%" is a character of the code
        {"UMmu_A%2DB--Ann_Lee", 41, 65, 74, "A-B/Ann Lee/41/65/74"},
        {"UMmu_%41-Ann_Lee", 41, 65, 74, "%41/Ann Lee/41/65/74"},
        {"UMmu_A%2DB-Ann_Lee", 41, 65, 74, "A%2D/Ann Lee/41/65/74"},
        // a broken escape ahead of "--" is read as the plain form reads it: the name after the
        // first "-", "-Bo" cleaned to " Bo"
        {"UMmu_A%2--Bo", 30, 70, 80, "A%2/ Bo/30/70/80"},
        // a name of 44 characters: the code "----" escaped, "--" and 25 characters of name
        {"UMmu_%2D%2D%2D%2D--Abcdefghijklmnopqrstuvwxy", 30, 70, 80,
         "----/Abcdefghijklmnopqrstuvwxy/30/70/80"},
    };
    for (const Case& k : cases) {
        CrewWorld sim;
        CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
        sim.walker(k.vessel, ship, _V(0, 0, 0), k.age, k.pulse, k.weight);
        scan_now(sim, {&ship});
        EXPECT_EQ(crewtest::roster_text(ship.crew), k.member) << k.vessel;
        EXPECT_FALSE(exists(sim, k.vessel)) << k.vessel;
        const std::string member = k.member;
        const std::size_t a = member.find('/') + 1;
        EXPECT_EQ(ship.crew.last_entered_name(), member.substr(a, member.find('/', a) - a))
            << k.vessel;
    }
}

TEST(CrewEntry, AMemberTakenInAddsTheWeightAndTakesASeat) {
    CrewWorld sim;
    CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
    sim.walker("UMmu_Capt-Ann_Lee", ship, _V(1, 1, 1), 41, 65, 74);
    scan_now(sim, {&ship});
    EXPECT_EQ(CrewWorld::empty_mass(ship), EMPTY_MASS + 74);
    EXPECT_EQ(ship.crew.airlock.free_seats, 14);
    EXPECT_EQ(ship.crew.function_by_name(ship.crew.last_entered_name()), std::string("Capt"));
    EXPECT_EQ(ship.crew.age_by_name(ship.crew.last_entered_name()), 41);
    EXPECT_EQ(ship.crew.airlock.entered_vessel, nullptr);
}

TEST(CrewEntry, WhoWalksInGivesTheShipTheFocus) {
    CrewWorld sim;
    CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
    vek2sim::Vessel& w = sim.walker("UMmu_Ann_Lee", ship, _V(0, 0, 0));
    sim.world.set_focus(&w);
    scan_now(sim, {&ship});
    ASSERT_NE(sim.world.focus(), nullptr);
    EXPECT_EQ(sim.world.focus()->name, "Ship");
}

TEST(CrewEntry, TwoCrewVesselsInsideComeAboardOneAScanLowerIndexFirst) {
    CrewWorld sim;
    CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
    sim.walker("UMmu_Bo_Ng", ship, _V(2, 0, 0));
    sim.walker("UMmu_Ann_Lee", ship, _V(-2, 0, 0));
    scan_now(sim, {&ship});
    EXPECT_EQ(crewtest::roster_text(ship.crew), "/Bo Ng/41/65/74");
    EXPECT_TRUE(exists(sim, "UMmu_Ann_Lee"));
    scan_now(sim, {&ship});
    EXPECT_EQ(crewtest::roster_text(ship.crew), "/Bo Ng/41/65/74, /Ann Lee/41/65/74");
    EXPECT_EQ(ship.entries, (std::vector<int>{1, 1}));
}

// A transfer vessel for another vessel ended the scan, so one that was never taken (its receiver
// gone, or its file) and stood first in the vessel list kept every ship from taking in anyone
// who walked into its airlock. The scan now goes on past it, whether that vessel exists or not.
TEST(CrewEntry, ATransferVesselForAnotherVesselHoldsUpNoScan) {
    for (const bool other_exists : {true, false}) {
        CrewWorld sim;
        CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
        if (other_exists) sim.flying_ship("Other", _V(SHIP_POS.x + 500, 0, 0));
        // A transfer vessel needs two attachments to a parent, as the crew vessel class gives
        // it: its seat and the sender's "U-Mm". Where it floats does not matter.
        sim.walker("UMmuTOther", ship, _V(100, 0, 0));
        sim.walker("UMmu_Ann_Lee", ship, _V(0, 0, 0));
        scan_now(sim, {&ship});
        EXPECT_EQ(crewtest::roster_text(ship.crew), "/Ann Lee/41/65/74") << other_exists;
        EXPECT_TRUE(exists(sim, "UMmuTOther")) << other_exists;
    }
}

TEST(CrewEntry, TheScanRunsOnTheFirstStepAfterAQuarterSecondHasGathered) {
    CrewWorld sim;
    CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
    sim.walker("UMmu_Ann_Lee", ship, _V(0, 0, 0));
    // Steps of 0.1 s from 0: 0.1 and 0.2 are not above 0.25; 0.3 is, and the scan runs.
    sim.world.step(0.1);
    sim.world.step(0.1);
    EXPECT_EQ(ship.crew.crew_count(), 0);
    EXPECT_NEAR(ship.crew.airlock.scan_timer, 0.2, 1e-12);
    sim.world.step(0.1);
    EXPECT_EQ(ship.crew.crew_count(), 1);
    EXPECT_EQ(ship.crew.airlock.scan_timer, 0.0);

    // The next one comes three steps later, not sooner.
    sim.walker("UMmu_Bo_Ng", ship, _V(0, 0, 0));
    sim.world.step(0.1);
    sim.world.step(0.1);
    EXPECT_EQ(ship.crew.crew_count(), 1);
    sim.world.step(0.1);
    EXPECT_EQ(ship.crew.crew_count(), 2);
}

TEST(CrewEntry, AClosedAirlockAndAPausedSimulationFreezeTheScanTimer) {
    CrewWorld sim;
    CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS, /*state=*/0);
    sim.walker("UMmu_Ann_Lee", ship, _V(0, 0, 0));
    ship.crew.airlock.scan_timer = 0.2;
    for (int i = 0; i < 10; ++i) sim.world.step(0.1);
    EXPECT_EQ(ship.crew.airlock.scan_timer, 0.2);
    EXPECT_EQ(ship.crew.crew_count(), 0);
    EXPECT_TRUE(ship.entries.empty());

    // Open, but paused: steps of length 0 add nothing.
    ASSERT_EQ(ship.crew.define_airlock(1, -7, 4, -5, 3, -10, 10), 1);
    place(sim.world, *sim.world.find(std::string("UMmu_Ann_Lee")), sim.record(ship), _V(0, 0, 0));
    for (int i = 0; i < 10; ++i) sim.world.step(0);
    EXPECT_EQ(ship.crew.airlock.scan_timer, 0.2);
    EXPECT_EQ(ship.crew.crew_count(), 0);

    sim.world.step(0.1);  // 0.3: the scan runs
    EXPECT_EQ(ship.crew.crew_count(), 1);
}

TEST(CrewEntry, ResultsWithoutAScanOrASetUpManager) {
    CrewWorld sim;
    CrewVessel& idle = sim.ship("Idle");
    EXPECT_EQ(idle.crew.process_entries(), crew::ENTRY_NOT_SET_UP);
    CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
    ship.run_entries = false;
    EXPECT_EQ(ship.crew.process_entries(), crew::ENTRY_NONE);  // between steps: no time passed
    // The timer starts anywhere from 0 to 1 s, so that ships made together do not scan together.
    CrewVessel& fresh = sim.set_up_ship("Fresh");
    EXPECT_GE(fresh.crew.airlock.scan_timer, 0.0);
    EXPECT_LT(fresh.crew.airlock.scan_timer, 1.0);
}

// A crew vessel was taken in even with every seat taken: it was deleted, and then the roster
// refused the member, who vanished. Now the scan takes nobody while no seat is free.
TEST(CrewEntryNobodyLost, CrewVesselKeptWhenEverySeatIsTaken) {
    CrewWorld sim;
    CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS, 1, /*seats=*/1);
    ASSERT_EQ(ship.crew.add_member("Bo Ng", 30, 70, 80, nullptr), 1);
    sim.walker("UMmu_Capt-Ann_Lee", ship, _V(0, 0, 0));
    for (int i = 0; i < 3; ++i) scan_now(sim, {&ship});
    EXPECT_TRUE(exists(sim, "UMmu_Capt-Ann_Lee"));
    EXPECT_EQ(crewtest::roster_text(ship.crew), "/Bo Ng/30/70/80");
    EXPECT_TRUE(ship.entries.empty());

    // So too with more aboard than the seats now allow (the roster advertises -1 free seats).
    ASSERT_EQ(ship.crew.set_max_seats(2), 1);
    ASSERT_EQ(ship.crew.add_member("Cy", 30, 70, 80, nullptr), 1);
    ASSERT_EQ(ship.crew.set_max_seats(1), 1);
    scan_now(sim, {&ship});
    EXPECT_TRUE(exists(sim, "UMmu_Capt-Ann_Lee"));

    // A seat comes free: she comes in at the next scan.
    ASSERT_EQ(ship.crew.remove_member("Cy"), 1);
    ASSERT_EQ(ship.crew.set_max_seats(2), 1);
    scan_now(sim, {&ship});
    EXPECT_FALSE(exists(sim, "UMmu_Capt-Ann_Lee"));
    EXPECT_EQ(crewtest::roster_text(ship.crew), "/Bo Ng/30/70/80, Capt/Ann Lee/41/65/74");
}

// A crew vessel whose name gives no member name (shorter than "UMmu_" and a letter, or a code
// with nothing after it) was deleted and then refused by the roster. It now stays outside, and
// the scan goes on with the next vessel.
TEST(CrewEntryNobodyLost, ACrewVesselWhoseNameNamesNobodyStaysOutside) {
    for (const char* name : {"UMmu_", "Ann", "UMmu_Capt-"}) {
        CrewWorld sim;
        CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
        sim.walker(name, ship, _V(0, 0, 0));
        sim.walker("UMmu_Bo_Ng", ship, _V(1, 0, 0));
        scan_now(sim, {&ship});
        EXPECT_TRUE(exists(sim, name)) << name;
        EXPECT_EQ(crewtest::roster_text(ship.crew), "/Bo Ng/41/65/74") << name;
    }
}

}  // namespace
