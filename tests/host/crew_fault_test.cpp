// The crew's record files under a read that fails midway, injected into the host library's
// platform layer that the crew code linked here reaches: a record that arrives in part is never
// taken for a member.
#include <gtest/gtest.h>

#include <string>

#include "crew/crew_fixture.h"
#include "host/platform/faults.h"

namespace {

using crewtest::CrewVessel;
using crewtest::CrewWorld;

const VECTOR3 SHIP_POS = _V(2.0e6, 0, 0);
const char* const TRANSFER_FILE = "config/UMmutmpT.cfg";

#ifdef __GLIBC__
// Ann Lee sent to a docked partner waits in the transfer vessel with her 104-byte record. A read
// of that record that fails at any byte leaves her waiting, the file as it was, and the partner
// without her; once the device reads again, the next scan takes her in whole. The crew reads
// this file through a stream, which only glibc lets the platform layer make fail.
TEST(CrewFaults, ATransferRecordThatFailsMidwayIsTakenOnlyWhenItReadsWhole_WithGlibc) {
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
#endif

}  // namespace
