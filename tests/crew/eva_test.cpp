// EVA and ejection through the real host: the results, the 104-byte record file at every offset,
// the crew vessel's name, place, motion and orientation, name clashes, and the roster and empty
// mass afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "crew_fixture.h"

namespace {

using crewtest::CrewVessel;
using crewtest::CrewWorld;
using crewtest::EMPTY_MASS;

constexpr double PI = 3.14159265358979323846;

// The record file that the last crew vessel was given, as its bytes.
std::string record_file(const CrewWorld& sim) {
    return sim.folder.read("config/UMmutmp.cfg");
}

std::int32_t int32_at(const std::string& r, std::size_t offset) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | static_cast<unsigned char>(r.at(offset + static_cast<std::size_t>(i)));
    return static_cast<std::int32_t>(u);
}

// The text of a 40-byte field up to its terminator; fails unless there is one in the field.
std::string text_at(const std::string& r, std::size_t offset) {
    const std::string field = r.substr(offset, 40);
    const std::size_t end = field.find('\0');
    EXPECT_NE(end, std::string::npos) << "no terminator in the field at " << offset;
    return field.substr(0, end);
}

class CrewEva : public ::testing::Test {
protected:
    CrewWorld sim;
    CrewVessel& v = sim.set_up_ship("Ship", /*state=*/1);
    crew::CrewManager& c = v.crew;
};

TEST_F(CrewEva, AMemberLeavesAsACrewVesselWithItsRecordWrittenFirst) {
    ASSERT_EQ(c.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    ASSERT_EQ(c.add_member("Bo Ng", 30, 70, 80, nullptr), 1);
    EXPECT_EQ(c.eva_member("ann lee"), crew::EVA_DONE);

    const vek2sim::Vessel* out = sim.world.find(std::string("UMmu_Capt-Ann_Lee"));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->vclass->name, "UMmu");
    EXPECT_STREQ(c.last_eva_name(), "Ann Lee");
    EXPECT_EQ(crewtest::roster_text(c), "/Bo Ng/30/70/80");
    EXPECT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS + 80);  // 74 + 80 - 74
    EXPECT_EQ(c.airlock.free_seats, 14);                   // 15 seats, one aboard

    const std::string r = record_file(sim);
    ASSERT_EQ(r.size(), 104u);
    EXPECT_EQ(text_at(r, 0), "UMmu_Capt-Ann Lee");  // blanks kept in the record
    EXPECT_EQ(text_at(r, 40), "ummu/ummup");
    EXPECT_EQ(int32_at(r, 80), 41);   // age
    EXPECT_EQ(int32_at(r, 84), 65);   // pulse
    EXPECT_EQ(int32_at(r, 88), 100);  // the manager's crew vessel value
    EXPECT_EQ(int32_at(r, 92), 74);   // weight, kg
    EXPECT_EQ(int32_at(r, 96), 0);
    EXPECT_EQ(int32_at(r, 100), 0);  // not an ejection
    // Little-endian: the age's lowest byte comes first.
    EXPECT_EQ(static_cast<unsigned char>(r[80]), 41);
    EXPECT_EQ(r[83], '\0');

    // A member without a function code leaves under the name alone, in the plain suit.
    EXPECT_EQ(c.eva_member("Bo Ng"), crew::EVA_DONE);
    EXPECT_NE(sim.world.find(std::string("UMmu_Bo_Ng")), nullptr);
    EXPECT_EQ(text_at(record_file(sim), 0), "UMmu_Bo Ng");
    EXPECT_EQ(text_at(record_file(sim), 40), "ummu/ummu");
    EXPECT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS);
}

TEST_F(CrewEva, ResultsForEveryCaseWithoutADockedVessel) {
    const std::string long_name(40, 'A');
    // Nobody aboard: 0 for any name shorter than 40 characters; -4 before that for no name.
    EXPECT_EQ(c.eva_member("Ann Lee"), crew::EVA_NOBODY);
    EXPECT_EQ(c.eject_member("Ann Lee"), crew::EVA_NOBODY);
    EXPECT_EQ(c.eva_member(nullptr), crew::EVA_NO_SUCH_MEMBER);
    EXPECT_EQ(c.eva_member(long_name.c_str()), crew::EVA_NO_SUCH_MEMBER);
    EXPECT_EQ(c.eject_member(long_name.c_str()), crew::EVA_NO_SUCH_MEMBER);

    ASSERT_EQ(c.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    ASSERT_EQ(c.add_member("Bo Ng", 30, 70, 80, nullptr), 1);
    EXPECT_EQ(c.eva_member("Nobody"), crew::EVA_NO_SUCH_MEMBER);
    EXPECT_EQ(c.eject_member("Nobody"), crew::EVA_NO_SUCH_MEMBER);

    // A closed airlock stops an EVA and clears the last name; an ejection goes all the same.
    ASSERT_EQ(c.eva_member("Bo Ng"), crew::EVA_DONE);
    EXPECT_STREQ(c.last_eva_name(), "Bo Ng");
    ASSERT_EQ(c.define_airlock(0, -7, 4, -5, 3, -10, 10), 1);
    EXPECT_EQ(c.eva_member("Ann Lee"), crew::EVA_AIRLOCK_CLOSED);
    EXPECT_STREQ(c.last_eva_name(), "");
    EXPECT_EQ(c.crew_count(), 1);
    EXPECT_EQ(c.eject_member("Ann Lee"), crew::EVA_DONE);
    EXPECT_STREQ(c.last_eva_name(), "Ann Lee");
    EXPECT_EQ(c.crew_count(), 0);

    // Not set up.
    CrewVessel& idle = sim.ship("Idle");
    EXPECT_EQ(idle.crew.eva_member("Ann Lee"), crew::EVA_FAILED);
    EXPECT_EQ(idle.crew.eject_member("Ann Lee"), crew::EVA_FAILED);
}

// The crew vessel could fail to be made (no such class, or every numbered name taken) and the
// member was still taken off the roster: a person vanished. The member now stays aboard.
TEST(CrewEvaFailure, CrewMemberStaysAboardWhenTheCrewVesselCannotBeMade) {
    CrewWorld sim(true, "2.0", /*with_astronaut=*/false);
    CrewVessel& v = sim.set_up_ship("Ship");
    ASSERT_EQ(v.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    EXPECT_EQ(v.crew.eva_member("Ann Lee"), crew::EVA_FAILED);
    EXPECT_EQ(v.crew.eject_member("Ann Lee"), crew::EVA_FAILED);
    EXPECT_STREQ(v.crew.last_eva_name(), "");
    EXPECT_EQ(crewtest::roster_text(v.crew), "Capt/Ann Lee/41/65/74");
    EXPECT_EQ(CrewWorld::empty_mass(v), EMPTY_MASS + 74);
    EXPECT_EQ(v.crew.airlock.free_seats, 14);
}

// Every member comes back whole from an EVA. A code the crew vessel's name can carry is written
// as it is ("%" and blanks included); one holding "-", "_" or a byte outside printable ASCII was
// written with an escape for each such byte but nothing to mark it, so the entry read "%41" as
// "A", and with two escapes the name grew past the 32 characters the entry read after "UMmu_"
// (a 25-character name came back cut to 23). Such a code is now written escaped and followed by
// "--", the name is read whole from a name of up to 44 characters, and the record's 38-character
// name field keeps the start of it.
TEST(CrewEvaNames, EveryMemberComesBackWholeFromAnEva) {
    const std::string name25 = "Abcdefghijklmnopqrstuvwxy";
    struct Case {
        const char* code;
        std::string name;
        std::string vessel;  // the crew vessel's name
        std::string record;  // the record's name field, blanks kept, cut to 38
    };
    const Case cases[] = {
        {"Capt", "Ann Lee", "UMmu_Capt-Ann_Lee", "UMmu_Capt-Ann Lee"},
        {"", "Ann Lee", "UMmu_Ann_Lee", "UMmu_Ann Lee"},
        {"%41", "Ann Lee", "UMmu_%41-Ann_Lee", "UMmu_%41-Ann Lee"},
        {"D%20", "Ann Lee", "UMmu_D%20-Ann_Lee", "UMmu_D%20-Ann Lee"},
        {"A B", "Ann Lee", "UMmu_A_B-Ann_Lee", "UMmu_A B-Ann Lee"},
        // "-" is 0x2D, "_" 0x5F, "%" 0x25, e acute (Latin-1) 0xE9.
        {"A-B", "Ann Lee", "UMmu_A%2DB--Ann_Lee", "UMmu_A%2DB--Ann Lee"},
        {"L_", "Ann Lee", "UMmu_L%5F--Ann_Lee", "UMmu_L%5F--Ann Lee"},
        {"A%-", "Ann Lee", "UMmu_A%25%2D--Ann_Lee", "UMmu_A%25%2D--Ann Lee"},
        {"Doc", name25, "UMmu_Doc-" + name25, "UMmu_Doc-" + name25},
        // 5 + 7 + 2 + 25 = 39 characters and 5 + 12 + 2 + 25 = 44: the record keeps 38 of them,
        // 24 and 19 of the name.
        {"\xE9t\xE9", name25, "UMmu_%E9t%E9--" + name25, "UMmu_%E9t%E9--" + name25.substr(0, 24)},
        {"----", name25, "UMmu_%2D%2D%2D%2D--" + name25,
         "UMmu_%2D%2D%2D%2D--" + name25.substr(0, 19)},
    };
    for (const Case& k : cases) {
        CrewWorld sim;
        CrewVessel& v = sim.set_up_ship("Ship", /*state=*/1);
        crew::CrewManager& c = v.crew;
        ASSERT_EQ(c.add_member(k.name.c_str(), 41, 65, 74, k.code), 1) << k.vessel;
        EXPECT_EQ(c.eva_member(k.name.c_str()), crew::EVA_DONE) << k.vessel;
        vek2sim::Vessel* out = sim.world.find(k.vessel);
        ASSERT_NE(out, nullptr) << k.vessel;
        EXPECT_EQ(text_at(record_file(sim), 0), k.record) << k.vessel;
        // The crew vessel took the record as its own: it carries her numbers on "U-Mm".
        ASSERT_GE(out->def.attachments.size(), 2u) << k.vessel;
        EXPECT_EQ(out->def.attachments.back().id, "U-Mm") << k.vessel;
        // She walks back in: the crew vessel stands inside the box.
        place(sim.world, *out, sim.record(v), _V(0, 0, 0));
        sim.world.step(0.01);
        c.airlock.scan_timer = crew::SCAN_INTERVAL;
        EXPECT_EQ(c.process_entries(), crew::ENTRY_THROUGH_AIRLOCK) << k.vessel;
        EXPECT_EQ(crewtest::roster_text(c), std::string(k.code) + "/" + k.name + "/41/65/74")
            << k.vessel;
    }
}

TEST_F(CrewEva, AClashingNameIsNumberedAndTheRecordKeepsTheLabel) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(c.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    EXPECT_EQ(c.eva_member("Ann Lee"), crew::EVA_DONE);
    EXPECT_EQ(c.eva_member("Ann Lee"), crew::EVA_DONE);
    EXPECT_EQ(c.eject_member("Ann Lee"), crew::EVA_DONE);
    for (const char* name : {"UMmu_Capt-Ann_Lee", "UMmu_Capt-Ann_Lee1", "UMmu_Capt-Ann_Lee2"})
        EXPECT_NE(sim.world.find(std::string(name)), nullptr) << name;
    EXPECT_EQ(text_at(record_file(sim), 0), "UMmu_Capt-Ann Lee");
    // A name freed again is taken again: the first free number wins.
    ASSERT_TRUE(sim.world.delete_vessel(*sim.world.find(std::string("UMmu_Capt-Ann_Lee1"))));
    ASSERT_EQ(c.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    EXPECT_EQ(c.eva_member("Ann Lee"), crew::EVA_DONE);
    EXPECT_NE(sim.world.find(std::string("UMmu_Capt-Ann_Lee1")), nullptr);
}

TEST_F(CrewEva, TheRecordHoldsNumbersOutsideTheirRangesAsTheirFallbacks) {
    struct Case {
        int age, pulse, value;        // in the roster and the manager
        int r_age, r_pulse, r_value;  // in the record
    };
    const Case cases[] = {
        {130, 150, 5000, 41, 60, 100},
        {120, 140, 4000, 120, 140, 4000},  // the upper ends are kept
        {1, 0, 0, 1, 0, 0},                // so are the lower ends
        {41, 65, -1, 41, 65, 100},
    };
    for (const Case& k : cases) {
        const std::string what =
            std::to_string(k.age) + "/" + std::to_string(k.pulse) + "/" + std::to_string(k.value);
        c.crew_vessel_value = k.value;
        ASSERT_EQ(c.add_member("Cy", k.age, k.pulse, 90, "Doc"), 1) << what;
        EXPECT_EQ(c.age_by_slot(0), k.age) << what;  // the roster keeps its own values
        ASSERT_EQ(c.eva_member("Cy"), crew::EVA_DONE) << what;
        const std::string r = record_file(sim);
        EXPECT_EQ(int32_at(r, 80), k.r_age) << what;
        EXPECT_EQ(int32_at(r, 84), k.r_pulse) << what;
        EXPECT_EQ(int32_at(r, 88), k.r_value) << what;
        EXPECT_EQ(int32_at(r, 92), 90) << what;
        EXPECT_EQ(text_at(r, 40), "ummu/ummuMED") << what;
    }
}

TEST_F(CrewEva, AnEjectionWritesItsFlagAndThenClearsIt) {
    ASSERT_EQ(c.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    ASSERT_EQ(c.add_member("Bo Ng", 30, 70, 80, nullptr), 1);
    EXPECT_EQ(c.eject_member("Ann Lee"), crew::EVA_DONE);
    EXPECT_EQ(int32_at(record_file(sim), 100), 1);
    EXPECT_EQ(c.airlock.eject_flag, 0);
    EXPECT_EQ(c.airlock.no_transfer, 0);
    EXPECT_EQ(c.eva_member("Bo Ng"), crew::EVA_DONE);
    EXPECT_EQ(int32_at(record_file(sim), 100), 0);
}

TEST_F(CrewEva, TheSuitMeshOverrideGoesIntoTheRecord) {
    ASSERT_EQ(c.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    ASSERT_EQ(c.set_eva_mesh("mmu"), 1);
    ASSERT_EQ(c.eva_member("Ann Lee"), crew::EVA_DONE);
    EXPECT_EQ(text_at(record_file(sim), 40), "mmu");
}

// The own vessel in free flight with its axes along the global ones, so that the vessel frame
// and the global frame differ only by the position.
class CrewEvaMotion : public CrewEva {
protected:
    CrewEvaMotion() {
        vek2sim::Vessel& r = sim.record(v);
        r.status = vek2sim::FLYING;
        r.rpos = _V(2.0e6, 0, 0);
        r.rvel = _V(0, 100, 0);
        r.rot = _M(1, 0, 0, 0, 1, 0, 0, 0, 1);
        r.vrot = _V(0.2, -0.1, 0.5);  // the spin term: 5 x (0.2 + 0.1) = 1.5 m/s along +z
        EXPECT_EQ(c.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    }
    const vek2sim::Vessel& crew_vessel() {
        return *sim.world.find(std::string("UMmu_Capt-Ann_Lee"));
    }
};

void expect_vector(const VECTOR3& a, const VECTOR3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
    EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

TEST_F(CrewEvaMotion, AnEvaPlacesTheMemberAtTheEvaPlaceWithTheSpinTerm) {
    ASSERT_EQ(c.set_eva_placement(_V(-2.0, 1.176, -1.0), _V(0, 0, 0)), 1);
    ASSERT_EQ(c.eva_member("Ann Lee"), crew::EVA_DONE);
    const vek2sim::Vessel& out = crew_vessel();
    EXPECT_EQ(out.status, vek2sim::FLYING);
    expect_vector(out.rpos, _V(2.0e6 - 2.0, 1.176, -1.0), "position");
    expect_vector(out.rvel, _V(0, 100, 1.5), "velocity");
    expect_vector(out.vrot, _V(0.2, -0.1, 0.5), "angular velocity, as the own vessel's");
}

TEST_F(CrewEvaMotion, AnEjectionLeavesFromTheOriginAt2MetresPerSecondUpward) {
    ASSERT_EQ(c.eject_member("Ann Lee"), crew::EVA_DONE);
    const vek2sim::Vessel& out = crew_vessel();
    expect_vector(out.rpos, _V(2.0e6, 0, 0), "position");
    expect_vector(out.rvel, _V(0, 102, 1.5), "velocity: 100 + 2 up, 1.5 forward");
}

TEST_F(CrewEvaMotion, TheEvaRotationTurnsTheCrewVesselAboutItsXThenYThenZAxis) {
    struct Case {
        const char* name;
        VECTOR3 angles;
        MATRIX3 expected;  // I Rx(a) Ry(b) Rz(c), from the rows of the three turns
    };
    const double h = PI / 2;
    const Case cases[] = {
        {"none", _V(0, 0, 0), _M(1, 0, 0, 0, 1, 0, 0, 0, 1)},
        // Rx(a): rows (1, 0, 0), (0, cos a, sin a), (0, -sin a, cos a)
        {"x quarter", _V(h, 0, 0), _M(1, 0, 0, 0, 0, 1, 0, -1, 0)},
        // Ry(b): rows (cos b, 0, sin b), (0, 1, 0), (-sin b, 0, cos b)
        {"y quarter", _V(0, h, 0), _M(0, 0, 1, 0, 1, 0, -1, 0, 0)},
        // Rz(c): rows (cos c, sin c, 0), (-sin c, cos c, 0), (0, 0, 1)
        {"z quarter", _V(0, 0, h), _M(0, 1, 0, -1, 0, 0, 0, 0, 1)},
        // Rx(h) Rz(h): rows (1,0,0) Rz = (0,1,0); (0,0,1) Rz = (0,0,1); (0,-1,0) Rz = (1,0,0).
        // Rz(h) Rx(h) would give (0,0,1), (-1,0,0), (0,-1,0) instead.
        {"x then z", _V(h, 0, h), _M(0, 1, 0, 0, 0, 1, 1, 0, 0)},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(c.set_eva_placement(_V(0, 0, 3), k.angles), 1);
        ASSERT_EQ(c.eva_member("Ann Lee"), crew::EVA_DONE) << k.name;
        const vek2sim::Vessel& out = crew_vessel();
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(out.rot.data[i], k.expected.data[i], 1e-12) << k.name << " element " << i;
        ASSERT_TRUE(sim.world.delete_vessel(*sim.world.find(std::string("UMmu_Capt-Ann_Lee"))));
        ASSERT_EQ(c.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    }
}

}  // namespace
