// The crew's record files under faults injected into the host library's platform layer, which
// the crew code linked here reaches: a record that arrives in part is never taken for a member,
// and one that cannot be written whole sends nobody anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "crew/crew_fixture.h"
#include "host/platform/faults.h"

namespace {

using crewtest::CrewVessel;
using crewtest::CrewWorld;

const VECTOR3 SHIP_POS = _V(2.0e6, 0, 0);
const char* const TRANSFER_FILE = "config/UMmutmpT.cfg";

// True when a scratch file of a write (its name the target's, ".vek2-part-" and random letters)
// is left in the folder `folder` below the working folder.
bool scratch_left(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".vek2-part") != std::string::npos) return true;
    return false;
}

// Ann Lee sent to a docked partner waits in the transfer vessel with her 104-byte record. A read
// of that record that fails at any byte leaves her waiting, the file as it was, and the partner
// without her; once the device reads again, the next scan takes her in whole.
TEST(CrewFaults, ATransferRecordThatFailsMidwayIsTakenOnlyWhenItReadsWhole) {
    CrewWorld sim;
    CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
    ASSERT_EQ(ship.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    CrewVessel& partner = sim.flying_ship("Partner", _V(SHIP_POS.x + 500, 0, 0));
    sim.dock(ship, 0, partner, 1);
    ASSERT_EQ(ship.crew.eva_member("Ann Lee"), crew::EVA_TRANSFERRED);
    const std::string whole = sim.folder.read(TRANSFER_FILE);
    ASSERT_EQ(whole.size(), 104u);

    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{52}, std::size_t{103}}) {
        platform::clear_faults();
        platform::inject_fault({platform::FaultKind::READ, n, "UMmutmpT.cfg"});
        // Three steps of 0.1 s from a scan timer of 0: one scan, at the third (0.3 s > 0.25 s).
        partner.crew.airlock.scan_timer = 0;
        sim.run(0.3);
        ASSERT_EQ(platform::faults_struck(), 1) << n;
        platform::clear_faults();
        EXPECT_EQ(partner.crew.crew_count(), 0) << n;
        EXPECT_NE(sim.world.find("UMmuTPartner"), nullptr) << n;
        EXPECT_EQ(sim.folder.read(TRANSFER_FILE), whole) << n;
    }
    partner.crew.airlock.scan_timer = 0;
    sim.run(0.3);
    EXPECT_EQ(partner.crew.crew_count(), 1);
    EXPECT_EQ(partner.crew.age_by_name("Ann Lee"), 41);
    EXPECT_EQ(sim.world.find("UMmuTPartner"), nullptr);
    EXPECT_FALSE(sim.folder.exists(TRANSFER_FILE));
}

// A transfer writes the member's record before it makes the transfer vessel; a record that
// cannot be written whole (a full disk at any byte, a rename or an open refused) makes no
// transfer: the EVA fails (EVA_FAILED), the member stays aboard with her numbers, and neither a
// transfer vessel nor a file, whole or scratch, is left. Once the disk takes it, she crosses.
TEST(CrewFaults, ATransferWhoseRecordCannotBeWrittenIsNotMade) {
    CrewWorld sim;
    CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
    ASSERT_EQ(ship.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    CrewVessel& partner = sim.flying_ship("Partner", _V(SHIP_POS.x + 500, 0, 0));
    sim.dock(ship, 0, partner, 1);
    struct Case {
        platform::FaultKind kind;
        std::size_t at_byte;
    };
    // The record is 104 bytes: the first, the middle and the last one.
    const Case cases[] = {{platform::FaultKind::WRITE, 0},
                          {platform::FaultKind::WRITE, 52},
                          {platform::FaultKind::WRITE, 103},
                          {platform::FaultKind::RENAME, 0},
                          {platform::FaultKind::OPEN, 0}};
    for (const Case& c : cases) {
        const std::string what =
            std::to_string(static_cast<int>(c.kind)) + " at " + std::to_string(c.at_byte);
        platform::clear_faults();
        platform::inject_fault({c.kind, c.at_byte, "UMmutmpT.cfg"});
        EXPECT_EQ(ship.crew.eva_member("Ann Lee"), crew::EVA_FAILED) << what;
        EXPECT_EQ(platform::faults_struck(), 1) << what;
        platform::clear_faults();
        EXPECT_EQ(ship.crew.crew_count(), 1) << what;
        EXPECT_EQ(ship.crew.age_by_name("Ann Lee"), 41) << what;
        EXPECT_EQ(sim.world.find("UMmuTPartner"), nullptr) << what;
        EXPECT_FALSE(sim.folder.exists(TRANSFER_FILE)) << what;
        EXPECT_FALSE(scratch_left("config")) << what;
    }
    EXPECT_EQ(ship.crew.eva_member("Ann Lee"), crew::EVA_TRANSFERRED);
    EXPECT_EQ(ship.crew.crew_count(), 0);
    EXPECT_NE(sim.world.find("UMmuTPartner"), nullptr);
    EXPECT_EQ(sim.folder.read(TRANSFER_FILE).size(), 104u);
}

// An EVA or an ejection writes the member's record before it makes the crew vessel, whose class
// set-up reads it. A record that cannot be written whole (a full disk at its first, middle or
// last byte, a rename or an open refused) used to be passed over, and the crew vessel came out
// with the numbers of whoever had left before. Now nobody leaves: the result is EVA_FAILED (the
// keys' "Misc error with UMMU install it again"), Ann Lee stays aboard with her numbers, no crew
// vessel is made, and the record file holds Bo Ng's record whole, as his EVA left it, with no
// scratch file beside it. Once the disk takes it, she leaves with her own record.
TEST(CrewFaults, ACrewVesselWhoseRecordCannotBeWrittenIsNotMade) {
    const char* const RECORD_FILE = "config/UMmutmp.cfg";
    struct Case {
        platform::FaultKind kind;
        std::size_t at_byte;
    };
    // The record is 104 bytes: the first, the middle and the last one.
    const Case cases[] = {{platform::FaultKind::WRITE, 0},
                          {platform::FaultKind::WRITE, 52},
                          {platform::FaultKind::WRITE, 103},
                          {platform::FaultKind::RENAME, 0},
                          {platform::FaultKind::OPEN, 0}};
    for (const bool eject : {false, true}) {
        CrewWorld sim;
        CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
        ASSERT_EQ(ship.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
        ASSERT_EQ(ship.crew.add_member("Bo Ng", 30, 70, 80, nullptr), 1);
        const auto leave = [&](const char* name) {
            return eject ? ship.crew.eject_member(name) : ship.crew.eva_member(name);
        };
        ASSERT_EQ(leave("Bo Ng"), crew::EVA_DONE);
        const std::string bos_record = sim.folder.read(RECORD_FILE);
        ASSERT_EQ(bos_record.size(), 104u);
        for (const Case& c : cases) {
            const std::string what = std::string(eject ? "ejection, " : "EVA, ") +
                                     std::to_string(static_cast<int>(c.kind)) + " at " +
                                     std::to_string(c.at_byte);
            platform::clear_faults();
            platform::inject_fault({c.kind, c.at_byte, "UMmutmp.cfg"});
            EXPECT_EQ(leave("Ann Lee"), crew::EVA_FAILED) << what;
            EXPECT_EQ(platform::faults_struck(), 1) << what;
            platform::clear_faults();
            EXPECT_EQ(ship.crew.crew_count(), 1) << what;
            EXPECT_EQ(ship.crew.age_by_name("Ann Lee"), 41) << what;
            EXPECT_EQ(crewtest::roster_text(ship.crew), "Capt/Ann Lee/41/65/74") << what;
            EXPECT_EQ(sim.world.find(std::string("UMmu_Capt-Ann_Lee")), nullptr) << what;
            EXPECT_EQ(sim.folder.read(RECORD_FILE), bos_record) << what;
            EXPECT_FALSE(scratch_left("config")) << what;
        }
        EXPECT_EQ(leave("Ann Lee"), crew::EVA_DONE);
        EXPECT_EQ(ship.crew.crew_count(), 0);
        EXPECT_NE(sim.world.find(std::string("UMmu_Capt-Ann_Lee")), nullptr);
        const std::string r = sim.folder.read(RECORD_FILE);
        ASSERT_EQ(r.size(), 104u);
        // Her age, pulse and weight at bytes 80, 84 and 92 of the record.
        EXPECT_EQ(crewtest::Astronaut::int32_at(r, 80), 41);
        EXPECT_EQ(crewtest::Astronaut::int32_at(r, 84), 65);
        EXPECT_EQ(crewtest::Astronaut::int32_at(r, 92), 74);
    }
}

}  // namespace
