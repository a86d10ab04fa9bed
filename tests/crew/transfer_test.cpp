// Transfer to a docked vessel through the real host, two test ships docked with the host's own
// docking: the results by what the partner advertises, the transfer vessel and its record, the
// partner's pick-up, ejection while docked, and the cases that would lose or double a member.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "crew_fixture.h"

namespace {

using crewtest::Astronaut;
using crewtest::CrewVessel;
using crewtest::CrewWorld;
using crewtest::EMPTY_MASS;

const VECTOR3 SHIP_POS = _V(2.0e6, 0, 0);

// Port 0 on the ship's top (0, 14, 0) docked to port 1 under the partner (0, -14, 0) holds the
// partner upright 28 m above the ship. The set-up box (-7..4, -5..3, -10..10) has its centre at
// (-1.5, -1, 0) of the partner's frame, so the transfer vessel appears at (-1.5, 27, 0) from the
// ship.
const VECTOR3 PARTNER_BOX_CENTRE = _V(SHIP_POS.x - 1.5, 27, 0);

const char* const TRANSFER_FILE = "config/UMmutmpT.cfg";

int int32_at(const std::string& r, std::size_t offset) {
    return Astronaut::int32_at(r, offset);
}

std::string text_at(const std::string& r, std::size_t offset) {
    const std::string field = r.substr(offset, 40);
    return field.substr(0, field.find('\0'));
}

// A transfer record as a sender writes it: "UMmu_" and the label, the mesh field empty, the
// numbers at offsets 80, 84, 88 and 92, and 0 in the two last fields.
std::string transfer_record(const std::string& label, int age, int pulse, int value, int weight) {
    std::string r(104, '\0');
    const std::string name = "UMmu_" + label;
    r.replace(0, name.size(), name);
    const auto put = [&r](std::size_t offset, int v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (std::size_t i = 0; i < 4; ++i) r[offset + i] = static_cast<char>(u >> (8 * i));
    };
    put(80, age);
    put(84, pulse);
    put(88, value);
    put(92, weight);
    return r;
}

// What the debug line shows while a transfer vessel waits without a record of its member.
const std::string REFUSED_REPORT =
    "UMMU transfer waits: config\\UMmutmpT.cfg does not match the transfer vessel";

// The debug line's changes in the flight log so far.
std::vector<std::string> debug_events(const CrewWorld& sim) {
    std::vector<std::string> out;
    for (const std::string& line : sim.log.captured())
        if (line.rfind("debug", 0) == 0) out.push_back(line);
    return out;
}

bool exists(const CrewWorld& sim, const std::string& name) {
    return sim.world.find(name) != nullptr;
}

// How many vessels have a name starting "UMmuT".
int transfer_vessels(const CrewWorld& sim) {
    int n = 0;
    for (const auto& v : sim.world.vessels()) n += v->name.rfind("UMmuT", 0) == 0 ? 1 : 0;
    return n;
}

// A ship with Ann Lee (Capt, 41, 65, 74) and Bo Ng aboard, open, and a partner docked above it.
class CrewTransfer : public ::testing::Test {
protected:
    CrewTransfer() {
        EXPECT_EQ(c.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
        EXPECT_EQ(c.add_member("Bo Ng", 30, 70, 80, nullptr), 1);
        sim.world.set_focus(&sim.record(ship));
    }
    // A partner that runs its entry work, docked with its port 1 to the ship's port 0.
    CrewVessel& partner(const std::string& name = "Partner", int state = 1, int seats = 15) {
        CrewVessel& p = sim.flying_ship(name, _V(SHIP_POS.x + 500, 0, 0), state, seats);
        sim.dock(ship, 0, p, 1);
        return p;
    }
    CrewWorld sim;
    CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
    crew::CrewManager& c = ship.crew;
};

TEST(CrewTransferResults, ByWhatTheDockedVesselAdvertises) {
    // Each case sets up the docked vessel after docking; raw "UMmu" points are written as the
    // advertisement lays them out: position (x1, x2, y1), direction (y2, z1, z2), rotation
    // (state, reserved, free seats).
    struct Case {
        const char* name;
        bool crew_partner;  // a partner whose crew manager is set up (open, 15 seats)
        std::function<void(CrewVessel&)> set_up;
        int eva;         // eva_member for Ann Lee
        int eva_nobody;  // eva_member for a name not aboard
    };
    const auto seats = [](int n) {
        return [n](CrewVessel& p) {
            for (int i = 0; i < 15 - n; ++i)
                ASSERT_EQ(
                    p.crew.add_member(crewtest::numbered("M", i).c_str(), 30, 70, 80, nullptr), 1);
        };
    };
    const auto raw_points = [](std::vector<VECTOR3> rotations) {
        return [rotations](CrewVessel& p) {
            for (const VECTOR3& rot : rotations)
                p.CreateAttachment(false, _V(-2, 4, 0), _V(2, 6, 10), rot, "UMmu", false);
        };
    };
    const auto nothing = [](CrewVessel&) {};
    const Case cases[] = {
        {"open, 3 free seats", true, seats(3), crew::EVA_TRANSFERRED, crew::EVA_NO_SUCH_MEMBER},
        {"open, 0 free seats", true, seats(0), crew::EVA_PARTNER_FULL, crew::EVA_PARTNER_FULL},
        {"closed, seats free", true,
         [](CrewVessel& p) { ASSERT_EQ(p.crew.define_airlock(0, -7, 4, -5, 3, -10, 10), 1); },
         crew::EVA_PARTNER_AIRLOCK_CLOSED, crew::EVA_NO_SUCH_MEMBER},
        {"more aboard than seats", true,
         [](CrewVessel& p) {
             ASSERT_EQ(p.crew.add_member("M", 30, 70, 80, nullptr), 1);
             ASSERT_EQ(p.crew.add_member("N", 30, 70, 80, nullptr), 1);
             ASSERT_EQ(p.crew.set_max_seats(1), 1);  // advertises -1
         },
         crew::EVA_PARTNER_NO_AIRLOCK, crew::EVA_PARTNER_NO_AIRLOCK},
        // no crew manager set up, so no "UMmu" point at all
        {"no airlock", false, nothing, crew::EVA_PARTNER_NO_AIRLOCK, crew::EVA_PARTNER_NO_AIRLOCK},
        {"only point closed", false, raw_points({_V(0, 0, 3)}), crew::EVA_PARTNER_AIRLOCK_CLOSED,
         crew::EVA_NO_SUCH_MEMBER},
        {"closed, then open", false, raw_points({_V(0, 0, 3), _V(1, 0, 3)}), crew::EVA_TRANSFERRED,
         crew::EVA_NO_SUCH_MEMBER},
        // the seats are read from the first point, cut toward zero
        {"2.9 seats", false, raw_points({_V(1, 0, 2.9)}), crew::EVA_TRANSFERRED,
         crew::EVA_NO_SUCH_MEMBER},
        {"0.9 seats", false, raw_points({_V(1, 0, 0.9)}), crew::EVA_PARTNER_FULL,
         crew::EVA_PARTNER_FULL},
        {"-1.5 seats", false, raw_points({_V(1, 0, -1.5)}), crew::EVA_PARTNER_NO_AIRLOCK,
         crew::EVA_PARTNER_NO_AIRLOCK},
    };
    for (const Case& k : cases) {
        CrewWorld sim;
        CrewVessel& s = sim.flying_ship("Ship", SHIP_POS);
        ASSERT_EQ(s.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
        CrewVessel& p = k.crew_partner ? sim.set_up_ship("Partner") : sim.ship("Partner");
        sim.dock(s, 0, p, 1);
        k.set_up(p);
        EXPECT_EQ(s.crew.eva_member("Nobody"), k.eva_nobody) << k.name;
        EXPECT_EQ(s.crew.eva_member("Ann Lee"), k.eva) << k.name;
        const bool moved = k.eva == crew::EVA_TRANSFERRED;
        EXPECT_EQ(s.crew.crew_count(), moved ? 0 : 1) << k.name;
        EXPECT_EQ(exists(sim, "UMmuTPartner"), moved) << k.name;
        EXPECT_EQ(sim.folder.exists(TRANSFER_FILE), moved) << k.name;
        EXPECT_EQ(transfer_vessels(sim), moved ? 1 : 0) << k.name;
        EXPECT_FALSE(exists(sim, "UMmu_Capt-Ann_Lee")) << k.name;  // never outside
        EXPECT_STREQ(s.crew.last_eva_name(), moved ? "Ann Lee" : "") << k.name;
    }
}

TEST_F(CrewTransfer, TheTransferVesselFloatsAtThePartnersAirlockWithTheMembersRecord) {
    sim.record(ship).rvel = _V(0, 0, 5);
    CrewVessel& p = partner();
    ASSERT_EQ(sim.record(p).rvel.z, 5);  // docked: it moves with the ship
    ASSERT_EQ(c.set_eva_placement(_V(-2.0, 1.176, -1.0), _V(0, 0, std::acos(-1.0) / 2)), 1);
    // The module-wide buffer held an ejection's record before, with its mesh field.
    ASSERT_EQ(c.eject_member("Bo Ng"), crew::EVA_DONE);

    EXPECT_EQ(c.eva_member("Ann Lee"), crew::EVA_TRANSFERRED);
    EXPECT_STREQ(c.last_eva_name(), "Ann Lee");
    EXPECT_EQ(c.crew_count(), 0);
    EXPECT_EQ(CrewWorld::empty_mass(ship), EMPTY_MASS);
    EXPECT_EQ(c.airlock.free_seats, 15);

    const vek2sim::Vessel* t = sim.world.find(std::string("UMmuTPartner"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->vclass->name, "UMmu");
    EXPECT_EQ(t->status, vek2sim::FLYING);
    EXPECT_NEAR(t->rpos.x, PARTNER_BOX_CENTRE.x, 1e-9);
    EXPECT_NEAR(t->rpos.y, PARTNER_BOX_CENTRE.y, 1e-9);
    EXPECT_NEAR(t->rpos.z, PARTNER_BOX_CENTRE.z, 1e-9);
    EXPECT_NEAR(t->rvel.z, 5, 1e-9);  // the partner's velocity
    // The partner's orientation (along the global axes), turned by the quarter turn about z of
    // the EVA rotation: Rz has the rows (0, 1, 0), (-1, 0, 0), (0, 0, 1).
    const double rz[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(t->rot.data[i], rz[i], 1e-12) << "element " << i;
    // Its own seat, then the sender's "U-Mm" with (age, pulse, weight).
    std::vector<const vek2sim::Attachment*> to_parent;
    for (const vek2sim::Attachment& a : t->def.attachments)
        if (a.toparent) to_parent.push_back(&a);
    ASSERT_EQ(to_parent.size(), 2u);
    EXPECT_EQ(to_parent[1]->id, "U-Mm");
    EXPECT_EQ(to_parent[1]->pos.x, 41);
    EXPECT_EQ(to_parent[1]->pos.y, 65);
    EXPECT_EQ(to_parent[1]->pos.z, 74);
    EXPECT_FALSE(to_parent[1]->loose);

    const std::string r = sim.folder.read(TRANSFER_FILE);
    ASSERT_EQ(r.size(), 104u);
    EXPECT_EQ(text_at(r, 0), "UMmu_Capt-Ann Lee");  // blanks kept
    // The mesh field, which a receiver does not read, names the sender.
    EXPECT_EQ(r.substr(40, 40), std::string("Ship") + std::string(36, '\0'));
    EXPECT_EQ(int32_at(r, 80), 41);
    EXPECT_EQ(int32_at(r, 84), 65);
    EXPECT_EQ(int32_at(r, 88), 100);
    EXPECT_EQ(int32_at(r, 92), 74);
    EXPECT_EQ(int32_at(r, 96), 0);
    EXPECT_EQ(int32_at(r, 100), 0);
    EXPECT_EQ(p.crew.crew_count(), 0);  // not yet picked up
}

TEST_F(CrewTransfer, ThePartnerTakesTheMemberInAtItsNextScanAndLeavesTheFocusAlone) {
    CrewVessel& p = partner();
    ASSERT_EQ(c.eva_member("Ann Lee"), crew::EVA_TRANSFERRED);
    // The partner's timer starts at 0: with steps of 0.1 s its scan runs on the third.
    sim.world.step(0.1);
    sim.world.step(0.1);
    EXPECT_TRUE(exists(sim, "UMmuTPartner"));
    sim.world.step(0.1);
    EXPECT_FALSE(exists(sim, "UMmuTPartner"));
    EXPECT_FALSE(sim.folder.exists(TRANSFER_FILE));
    EXPECT_EQ(p.entries, std::vector<int>{crew::ENTRY_TRANSFERRED});
    EXPECT_EQ(crewtest::roster_text(p.crew), "Capt/Ann Lee/41/65/74");
    EXPECT_STREQ(p.crew.last_entered_name(), "Ann Lee");
    EXPECT_EQ(CrewWorld::empty_mass(p), EMPTY_MASS + 74);
    EXPECT_EQ(sim.world.focus()->name, "Ship");
    EXPECT_TRUE(ship.entries.empty());  // the sender never takes it back

    // And back the other way: the partner's port 1 holds the ship.
    p.crew.airlock.dock_port = 1;
    ASSERT_EQ(p.crew.eva_member("Ann Lee"), crew::EVA_TRANSFERRED);
    EXPECT_TRUE(exists(sim, "UMmuTShip"));
    sim.run(0.5);
    EXPECT_EQ(crewtest::roster_text(c), "/Bo Ng/30/70/80, Capt/Ann Lee/41/65/74");
    EXPECT_EQ(p.crew.crew_count(), 0);
}

TEST_F(CrewTransfer, AnEjectionWhileDockedPutsTheMemberOutside) {
    CrewVessel& p = partner();
    EXPECT_EQ(c.eject_member("Ann Lee"), crew::EVA_DONE);
    const vek2sim::Vessel* out = sim.world.find(std::string("UMmu_Capt-Ann_Lee"));
    ASSERT_NE(out, nullptr);
    EXPECT_NEAR(out->rpos.x, SHIP_POS.x, 1e-9);  // at the ship's origin
    EXPECT_NEAR(out->rpos.y, 0, 1e-9);
    EXPECT_EQ(transfer_vessels(sim), 0);
    EXPECT_FALSE(sim.folder.exists(TRANSFER_FILE));
    EXPECT_EQ(p.crew.crew_count(), 0);
    EXPECT_EQ(c.crew_count(), 1);
}

TEST_F(CrewTransfer, UndockedAnEvaGoesOutsideAgain) {
    partner();
    ASSERT_TRUE(undock(sim.world, sim.record(ship), 0));
    EXPECT_EQ(c.eva_member("Ann Lee"), crew::EVA_DONE);
    EXPECT_TRUE(exists(sim, "UMmu_Capt-Ann_Lee"));
    EXPECT_EQ(transfer_vessels(sim), 0);
}

TEST_F(CrewTransfer, DockedFreeSeatsReadsThePartnerAtThatPort) {
    CrewVessel& p = partner("Partner", 1, 4);
    EXPECT_EQ(c.airlock.docked_free_seats(0), 4);
    EXPECT_EQ(c.airlock.docked_free_seats(1), -1);  // nothing docked there
    EXPECT_EQ(c.airlock.docked_free_seats(7), -1);  // no such port
    EXPECT_EQ(c.airlock.docked_free_seats(-1), -1);
    ASSERT_EQ(p.crew.add_member("M", 30, 70, 80, nullptr), 1);
    EXPECT_EQ(c.airlock.docked_free_seats(0), 3);
}

// A member transferred to a partner that has filled up since waits in the transfer vessel: the
// partner's scan takes nobody while no seat is free, and the file stays.
TEST_F(CrewTransfer, TheTransferWaitsWhileThePartnerIsFull) {
    CrewVessel& p = partner("Partner", 1, 1);
    ASSERT_EQ(c.eva_member("Ann Lee"), crew::EVA_TRANSFERRED);
    ASSERT_EQ(p.crew.add_member("Cy", 30, 70, 80, nullptr), 1);  // the last seat goes
    sim.run(1.0);
    EXPECT_TRUE(exists(sim, "UMmuTPartner"));
    EXPECT_TRUE(sim.folder.exists(TRANSFER_FILE));
    EXPECT_EQ(crewtest::roster_text(p.crew), "/Cy/30/70/80");
    ASSERT_EQ(p.crew.set_max_seats(2), 1);
    sim.run(0.5);
    EXPECT_FALSE(exists(sim, "UMmuTPartner"));
    EXPECT_EQ(crewtest::roster_text(p.crew), "/Cy/30/70/80, Capt/Ann Lee/41/65/74");
}

// A transfer file that could not be read whole gave the member whatever the receiver's buffer
// held, and the transfer vessel and the file were deleted. Now the transfer vessel and the file
// stay as they are, the scan goes on with the other vessels, and the next scan tries again.
TEST_F(CrewTransfer, UnreadableTransferFileLeavesTheTransferToBeTakenLater) {
    CrewVessel& p = partner();
    ASSERT_EQ(c.eva_member("Ann Lee"), crew::EVA_TRANSFERRED);
    const std::string whole = sim.folder.read(TRANSFER_FILE);
    ASSERT_EQ(whole.size(), 104u);

    struct Case {
        const char* name;
        bool present;
        std::string content;
    };
    const Case cases[] = {
        {"cut short", true, whole.substr(0, 50)},
        {"missing", false, ""},
        {"naming nobody", true, std::string(104, '\0')},
    };
    int walkers = 0;
    for (const Case& k : cases) {
        std::filesystem::remove(std::filesystem::path(sim.folder.path()) / TRANSFER_FILE);
        if (k.present) sim.folder.write(TRANSFER_FILE, k.content);
        // A crew vessel that walks in meanwhile is not held up by the transfer waiting.
        const std::string w = crewtest::numbered("UMmu_W", ++walkers);
        sim.walker(w, p, _V(0, 0, 0), 30, 70, 80);
        sim.run(0.5);
        EXPECT_TRUE(exists(sim, "UMmuTPartner")) << k.name;
        EXPECT_EQ(sim.folder.exists(TRANSFER_FILE), k.present) << k.name;
        if (k.present) {
            EXPECT_EQ(sim.folder.read(TRANSFER_FILE), k.content) << k.name;
        }
        EXPECT_FALSE(exists(sim, w)) << k.name;
        EXPECT_EQ(p.crew.crew_count(), walkers) << k.name;
        EXPECT_EQ(p.crew.age_by_name("Ann Lee"), -1) << k.name;
    }
    sim.folder.write(TRANSFER_FILE, whole);
    sim.run(0.5);
    EXPECT_FALSE(exists(sim, "UMmuTPartner"));
    EXPECT_FALSE(sim.folder.exists(TRANSFER_FILE));
    EXPECT_EQ(p.crew.age_by_name("Ann Lee"), 41);
    EXPECT_EQ(std::string(p.crew.function_by_name("Ann Lee")), "Capt");
}

// Only a record with an empty name was refused: any other 104 bytes in the transfer file, random
// ones or the record of someone else, brought in a member made of them in place of the one in
// transit. Now the record must carry the numbers of the transfer vessel's "U-Mm" and the fixed
// fields that every sender writes; otherwise the roster, the transfer vessel and the file stay as
// they are, the debug line says so once, and a correct record is taken at the next scan.
TEST(CrewTransferRecord, ARecordNotOfTheMemberInTransitIsLeftAndReportedOnce) {
    std::mt19937 random(20240611);  // the same bytes on every platform
    std::string garbage(104, '\0');
    for (char& b : garbage) b = static_cast<char>(random() & 0xFF);
    struct Case {
        const char* name;
        std::string content;
    };
    // In transit: Ann Lee, Capt, 41, 65, 74; Bo Ng (30, 70, 80) stays aboard the ship.
    const Case cases[] = {
        {"104 random bytes", garbage},
        {"another member's record", transfer_record("Bo Ng", 30, 70, 100, 80)},
        {"her label with another's numbers", transfer_record("Capt-Ann Lee", 30, 70, 100, 80)},
        {"her weight one kilogram off", transfer_record("Capt-Ann Lee", 41, 65, 100, 75)},
    };
    for (const Case& k : cases) {
        CrewWorld sim;
        CrewVessel& s = sim.flying_ship("Ship", SHIP_POS);
        ASSERT_EQ(s.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
        ASSERT_EQ(s.crew.add_member("Bo Ng", 30, 70, 80, nullptr), 1);
        CrewVessel& p = sim.flying_ship("Partner", _V(SHIP_POS.x + 500, 0, 0));
        sim.dock(s, 0, p, 1);
        ASSERT_EQ(s.crew.eva_member("Ann Lee"), crew::EVA_TRANSFERRED) << k.name;
        const std::string whole = sim.folder.read(TRANSFER_FILE);
        sim.folder.write(TRANSFER_FILE, k.content);

        // The partner's timer starts at 0: steps of 0.1 s scan on every third, five scans here.
        sim.run(1.5);
        EXPECT_EQ(debug_events(sim), std::vector<std::string>{"debug " + REFUSED_REPORT}) << k.name;
        EXPECT_EQ(p.crew.crew_count(), 0) << k.name;
        EXPECT_TRUE(p.entries.empty()) << k.name;
        EXPECT_EQ(CrewWorld::empty_mass(p), EMPTY_MASS) << k.name;
        EXPECT_TRUE(exists(sim, "UMmuTPartner")) << k.name;
        EXPECT_EQ(sim.folder.read(TRANSFER_FILE), k.content) << k.name;
        EXPECT_EQ(crewtest::roster_text(s.crew), "/Bo Ng/30/70/80") << k.name;

        // The record the sender wrote comes back: taken at the next scan, the report cleared.
        sim.folder.write(TRANSFER_FILE, whole);
        sim.run(0.3);
        EXPECT_EQ(crewtest::roster_text(p.crew), "Capt/Ann Lee/41/65/74") << k.name;
        EXPECT_EQ(p.entries, std::vector<int>{crew::ENTRY_TRANSFERRED}) << k.name;
        EXPECT_FALSE(exists(sim, "UMmuTPartner")) << k.name;
        EXPECT_FALSE(sim.folder.exists(TRANSFER_FILE)) << k.name;
        EXPECT_EQ(debug_events(sim), (std::vector<std::string>{"debug " + REFUSED_REPORT, "debug"}))
            << k.name;
    }
}

// Records that every sender writes still match: a label that fills the whole 38 characters of
// the field, numbers written as the record's fallbacks, and a sender that put the member's age
// and pulse on "U-Mm" before limiting them for the record.
TEST(CrewTransferRecord, EveryRecordASenderWritesIsTaken) {
    struct Case {
        const char* name;
        const char* member;
        const char* code;
        int age, pulse;
        bool own_sender;       // sent by a docked ship; else a transfer vessel made by hand
        const char* expected;  // the partner's roster afterwards
    };
    const Case cases[] = {
        // The record keeps the label as it is, "UMmu_A-B--" and the name in 35 characters; the
        // name is what follows the last "-", so it comes back whole with the code.
        {"a code with separators and a 25-character name", "Abcdefghijklmnopqrstuvwxy", "A-B-", 41,
         65, true, "A-B-/Abcdefghijklmnopqrstuvwxy/41/65/74"},
        {"a code with a percent sign", "Ann Lee", "%41", 41, 65, true, "%41/Ann Lee/41/65/74"},
        {"a code with an underscore", "Ann Lee", "L_", 41, 65, true, "L_/Ann Lee/41/65/74"},
        // Age 130 and pulse 170 are written as 41 and 60 (ranges 0-120 and 0-140).
        {"fallback numbers", "Ann Lee", "Capt", 130, 170, true, "Capt/Ann Lee/41/60/74"},
        {"no code", "Ann Lee", "", 41, 65, true, "/Ann Lee/41/65/74"},
        // "U-Mm" with (130, 170, 74), the record with 41 and 60.
        {"age and pulse unlimited on U-Mm", "Ann Lee", "Capt", 130, 170, false,
         "Capt/Ann Lee/41/60/74"},
    };
    for (const Case& k : cases) {
        CrewWorld sim;
        CrewVessel& p = sim.flying_ship("Partner", _V(SHIP_POS.x + 500, 0, 0));
        if (k.own_sender) {
            CrewVessel& s = sim.flying_ship("Ship", SHIP_POS);
            ASSERT_EQ(s.crew.add_member(k.member, k.age, k.pulse, 74, k.code), 1) << k.name;
            sim.dock(s, 0, p, 1);
            ASSERT_EQ(s.crew.eva_member(k.member), crew::EVA_TRANSFERRED) << k.name;
        } else {
            sim.folder.write(TRANSFER_FILE, transfer_record(std::string(k.code) + "-" + k.member,
                                                            41, 60, 100, 74));
            sim.walker("UMmuTPartner", p, _V(0, 0, 0), k.age, k.pulse, 74);
        }
        sim.run(0.3);
        EXPECT_EQ(crewtest::roster_text(p.crew), k.expected) << k.name;
        EXPECT_FALSE(exists(sim, "UMmuTPartner")) << k.name;
        EXPECT_TRUE(debug_events(sim).empty()) << k.name;
    }
}

// A person can give up on a transfer that will never match by removing its transfer vessel: the
// report goes with it, and the next transfer that cannot be taken is reported again.
TEST_F(CrewTransfer, TheReportGoesWithItsTransferVesselAndComesAgainForTheNext) {
    partner();
    ASSERT_EQ(c.eva_member("Ann Lee"), crew::EVA_TRANSFERRED);
    sim.folder.write(TRANSFER_FILE, std::string(104, 'x'));
    sim.run(0.3);
    ASSERT_EQ(debug_events(sim).size(), 1u);
    ASSERT_TRUE(oapiDeleteVessel(sim.world.find(std::string("UMmuTPartner"))->handle, nullptr));
    std::filesystem::remove(std::filesystem::path(sim.folder.path()) / TRANSFER_FILE);
    sim.run(0.3);
    EXPECT_EQ(debug_events(sim), (std::vector<std::string>{"debug " + REFUSED_REPORT, "debug"}));

    ASSERT_EQ(c.eva_member("Bo Ng"), crew::EVA_TRANSFERRED);
    std::filesystem::remove(std::filesystem::path(sim.folder.path()) / TRANSFER_FILE);
    sim.run(0.3);
    EXPECT_EQ(debug_events(sim), (std::vector<std::string>{"debug " + REFUSED_REPORT, "debug",
                                                           "debug " + REFUSED_REPORT}));
    EXPECT_TRUE(exists(sim, "UMmuTPartner"));
}

// A second transfer while the first waited got a numbered transfer vessel name, which no partner
// accepts, and overwrote the first one's file. Now every transfer is refused (-7) while a
// transfer vessel exists anywhere: one file carries them all.
TEST_F(CrewTransfer, ASecondTransferWaitsUntilTheFirstIsPickedUp) {
    CrewVessel& p = partner();
    ASSERT_EQ(c.eva_member("Ann Lee"), crew::EVA_TRANSFERRED);
    const std::string first = sim.folder.read(TRANSFER_FILE);
    // No step has run, so the partner has not scanned yet.
    EXPECT_EQ(c.eva_member("Bo Ng"), crew::EVA_TRANSFER_PENDING);
    EXPECT_EQ(c.crew_count(), 1);
    EXPECT_STREQ(c.last_eva_name(), "");
    EXPECT_EQ(sim.folder.read(TRANSFER_FILE), first);
    EXPECT_EQ(transfer_vessels(sim), 1);

    // Docked to another partner instead, it is refused all the same.
    ASSERT_TRUE(undock(sim.world, sim.record(ship), 0));
    CrewVessel& other = sim.flying_ship("Other", _V(SHIP_POS.x - 500, 0, 0));
    sim.dock(ship, 0, other, 1);
    EXPECT_EQ(c.eva_member("Bo Ng"), crew::EVA_TRANSFER_PENDING);
    EXPECT_EQ(sim.folder.read(TRANSFER_FILE), first);

    // Once the first has been picked up (the transfer vessel floats on at the partner's
    // airlock after undocking), the second goes.
    sim.run(0.3);
    ASSERT_EQ(crewtest::roster_text(p.crew), "Capt/Ann Lee/41/65/74");
    EXPECT_EQ(c.eva_member("Bo Ng"), crew::EVA_TRANSFERRED);
    sim.run(0.5);
    EXPECT_EQ(crewtest::roster_text(other.crew), "/Bo Ng/30/70/80");
    EXPECT_EQ(transfer_vessels(sim), 0);
}

// A partner whose name holds a blank never accepted the transfer vessel, whose name carries "_"
// for it; one whose name is longer than the 33 characters that fit after "UMmuT" never accepted
// the cut name. The receiver now takes "_" and blank as equal, and a cut name as its own.
TEST_F(CrewTransfer, APartnerWhoseNameHoldsABlankOrIsLongTakesTheTransfer) {
    struct Case {
        const char* partner;
        const char* transfer_vessel;
    };
    const Case cases[] = {
        {"Bee Two", "UMmuTBee_Two"},
        {"Bee_Two", "UMmuTBee_Two"},
        // 37 characters: the transfer vessel's name keeps 38, "UMmuT" and the first 33
        {"Partner Of Thirty Seven Characters Xy", "UMmuTPartner_Of_Thirty_Seven_Character"},
    };
    for (const Case& k : cases) {
        CrewWorld sim;
        CrewVessel& s = sim.flying_ship("Ship", SHIP_POS);
        ASSERT_EQ(s.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
        CrewVessel& p = sim.flying_ship(k.partner, _V(SHIP_POS.x + 500, 0, 0));
        sim.dock(s, 0, p, 1);
        ASSERT_EQ(s.crew.eva_member("Ann Lee"), crew::EVA_TRANSFERRED) << k.partner;
        EXPECT_TRUE(exists(sim, k.transfer_vessel)) << k.partner;
        sim.run(0.5);
        EXPECT_FALSE(exists(sim, k.transfer_vessel)) << k.partner;
        EXPECT_EQ(crewtest::roster_text(p.crew), "Capt/Ann Lee/41/65/74") << k.partner;
    }
}

// The receiver still matches whole names: a transfer vessel for "Bee Two" is not one for "Bee",
// nor for "Bee Two1"; letter case counts.
TEST(CrewTransferAddressee, ATransferVesselIsForTheVesselItNamesOnly) {
    for (const char* receiver : {"Bee", "Bee Two1", "bee two", "Bee  Two"}) {
        CrewWorld sim;
        CrewVessel& r = sim.flying_ship(receiver, SHIP_POS);
        sim.folder.write(TRANSFER_FILE, std::string("UMmu_Ann Lee") + std::string(92, '\0'));
        sim.walker("UMmuTBee_Two", r, _V(0, 0, 0));
        sim.run(0.5);
        EXPECT_TRUE(exists(sim, "UMmuTBee_Two")) << receiver;
        EXPECT_EQ(r.crew.crew_count(), 0) << receiver;
    }
}

// The transfer vessel was made without an interface: the member stayed aboard while the
// transfer vessel and its file were left for the partner, who would bring the member in a second
// time. Now both go and the member stays (-6).
TEST_F(CrewTransfer, ATransferVesselWithoutAnInterfaceIsTakenAwayWithItsFile) {
    CrewVessel& p = partner();
    // Made during a step, a vessel that deletes itself at once stays a handle without an
    // interface until the step ends.
    int result = 0;
    ship.during_step = [&result](CrewVessel& v) {
        Astronaut::vanish_on_creation = true;
        result = v.crew.eva_member("Ann Lee");
        Astronaut::vanish_on_creation = false;
    };
    sim.world.step(0.1);
    EXPECT_EQ(result, crew::EVA_FAILED);
    EXPECT_EQ(c.crew_count(), 2);
    EXPECT_STREQ(c.last_eva_name(), "");
    EXPECT_EQ(CrewWorld::empty_mass(ship), EMPTY_MASS + 74 + 80);
    EXPECT_FALSE(sim.folder.exists(TRANSFER_FILE));
    EXPECT_EQ(transfer_vessels(sim), 0);
    sim.run(1.0);
    EXPECT_EQ(p.crew.crew_count(), 0);
    // The next attempt goes through.
    EXPECT_EQ(c.eva_member("Ann Lee"), crew::EVA_TRANSFERRED);
}

// The transfer vessel was made even when its file could not be written, and the partner then
// took the member's data from whatever its buffer held. Now no transfer is made and the member
// stays aboard (-6).
TEST_F(CrewTransfer, ATransferFileThatCannotBeWrittenMakesNoTransfer) {
    partner();
    std::filesystem::create_directories(std::filesystem::path(sim.folder.path()) / TRANSFER_FILE);
    EXPECT_EQ(c.eva_member("Ann Lee"), crew::EVA_FAILED);
    EXPECT_EQ(c.crew_count(), 2);
    EXPECT_EQ(transfer_vessels(sim), 0);
}

// --- Transfers whose receiver has gone ------------------------------------------------------

// A transfer vessel whose receiver was deleted was never taken: the member was lost, and every
// later transfer in the world was refused (-7) while it floated. Now, every quarter second and
// whatever its airlock, the sender takes the member back when a seat is free, and otherwise lets
// the member out as a crew vessel at its EVA place; with the sender gone too, whoever looks first
// lets the member out where the transfer vessel floats. Its record goes with it, and the way is
// free for the next transfer.
TEST(CrewTransferOrphans, AMemberSentToAVesselThatHasGoneComesBackToASafePlace) {
    struct Case {
        const char* name;
        bool sender_airlock_open;
        bool sender_full;          // the seat she left is taken meanwhile
        bool sender_gone;          // deleted too; a third ship looks
        std::vector<int> entries;  // the sender's process_entries results
        const char* sender_roster;
    };
    const Case cases[] = {
        {"back aboard",
         true,
         false,
         false,
         {crew::ENTRY_RETURNED},
         "/Bo Ng/30/70/80, Capt/Ann Lee/41/65/74"},
        {"back aboard, the airlock closed",
         false,
         false,
         false,
         {crew::ENTRY_RETURNED},
         "/Bo Ng/30/70/80, Capt/Ann Lee/41/65/74"},
        {"outside, no seat free",
         true,
         true,
         false,
         {crew::ENTRY_RETURNED_OUTSIDE},
         "/Bo Ng/30/70/80"},
        {"outside where she floated, the sender gone too", true, false, true, {}, ""},
    };
    for (const Case& k : cases) {
        CrewWorld sim;
        CrewVessel& s = sim.flying_ship("Ship", SHIP_POS);
        ASSERT_EQ(s.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
        ASSERT_EQ(s.crew.add_member("Bo Ng", 30, 70, 80, nullptr), 1);
        CrewVessel& third = sim.flying_ship("Third", _V(SHIP_POS.x - 500, 0, 0));
        {
            CrewVessel& p = sim.flying_ship("Partner", _V(SHIP_POS.x + 500, 0, 0));
            sim.dock(s, 0, p, 1);
            ASSERT_EQ(s.crew.eva_member("Ann Lee"), crew::EVA_TRANSFERRED) << k.name;
            ASSERT_TRUE(sim.world.delete_vessel(sim.record(p))) << k.name;
        }
        ASSERT_EQ(s.set_airlock_state(k.sender_airlock_open ? 1 : 0), 1) << k.name;
        if (k.sender_full) {
            ASSERT_EQ(s.crew.set_max_seats(1), 1) << k.name;
        }
        const VECTOR3 floated = sim.world.find(std::string("UMmuTPartner"))->rpos;
        if (k.sender_gone) {
            ASSERT_TRUE(sim.world.delete_vessel(sim.record(s))) << k.name;
        }

        // The look runs at the third step of 0.1 s (0.3 s is above 0.25).
        sim.run(0.5);
        EXPECT_FALSE(exists(sim, "UMmuTPartner")) << k.name;
        EXPECT_FALSE(sim.folder.exists(TRANSFER_FILE)) << k.name;
        EXPECT_TRUE(third.entries.empty()) << k.name;
        const vek2sim::Vessel* out = sim.world.find(std::string("UMmu_Capt-Ann_Lee"));
        if (k.sender_gone) {
            ASSERT_NE(out, nullptr) << k.name;
            // Where the transfer vessel floated, moving as it moved: both fell from rest toward
            // the Moon's centre (-x) for 0.5 s in all, g t^2 / 2 = 0.1533 m with g = GM / r^2 =
            // 4.9048695e12 / 1999998.5^2 = 1.22622 m/s^2.
            EXPECT_NEAR(out->rpos.x, floated.x - 0.1533, 0.001) << k.name;
            EXPECT_NEAR(out->rpos.y, floated.y, 0.001) << k.name;
            EXPECT_NEAR(out->rpos.z, floated.z, 0.001) << k.name;
            continue;
        }
        EXPECT_EQ(s.entries, k.entries) << k.name;
        EXPECT_EQ(crewtest::roster_text(s.crew), k.sender_roster) << k.name;
        EXPECT_EQ(CrewWorld::empty_mass(s), EMPTY_MASS + (k.sender_full ? 80 : 154)) << k.name;
        if (k.sender_full) {
            // At the EVA place (0, 0, 3) of the ship, with her record.
            ASSERT_NE(out, nullptr) << k.name;
            EXPECT_NEAR(out->rpos.z, 3, 0.1) << k.name;
            EXPECT_STREQ(s.crew.last_eva_name(), "Ann Lee") << k.name;
            const std::string r = sim.folder.read("config/UMmutmp.cfg");
            EXPECT_EQ(text_at(r, 0), "UMmu_Capt-Ann Lee") << k.name;
            EXPECT_EQ(int32_at(r, 80), 41) << k.name;
            EXPECT_EQ(int32_at(r, 92), 74) << k.name;
        } else {
            EXPECT_EQ(out, nullptr) << k.name;
            EXPECT_STREQ(s.crew.last_entered_name(), "Ann Lee") << k.name;
        }
        // The way is free: Bo Ng crosses to a new partner.
        CrewVessel& next = sim.flying_ship("Next", _V(SHIP_POS.x + 900, 0, 0));
        sim.dock(s, 0, next, 1);
        ASSERT_EQ(s.set_airlock_state(1), 1) << k.name;
        EXPECT_EQ(s.crew.eva_member("Bo Ng"), crew::EVA_TRANSFERRED) << k.name;
    }
}

// A transfer vessel whose record has gone from the file (one of a crew add-on that does not keep
// it) can bring its member nowhere. It made every later transfer answer -7 and, standing first
// in the vessel list, ended every ship's entry scan. Now it waits where it is and holds up no
// other transfer and no scan; only a second transfer to the same receiver, which would clash
// with its name, waits for it.
TEST_F(CrewTransfer, ATransferVesselWithoutItsRecordHoldsUpNothingElse) {
    CrewVessel& p = partner();
    ASSERT_EQ(c.eva_member("Ann Lee"), crew::EVA_TRANSFERRED);
    std::filesystem::remove(std::filesystem::path(sim.folder.path()) / TRANSFER_FILE);
    EXPECT_EQ(c.eva_member("Bo Ng"), crew::EVA_TRANSFER_PENDING);  // the same receiver
    // Another ship walks a member into its airlock, and takes a transfer from this one.
    CrewVessel& other = sim.flying_ship("Other", _V(SHIP_POS.x - 500, 0, 0));
    ASSERT_TRUE(undock(sim.world, sim.record(ship), 0));
    place(sim.world, sim.record(p), sim.record(ship), _V(0, 1000, 0));  // out of the way
    sim.dock(ship, 0, other, 1);
    sim.walker("UMmu_Cy", other, _V(0, 0, 0), 50, 60, 70);
    EXPECT_EQ(c.eva_member("Bo Ng"), crew::EVA_TRANSFERRED);
    sim.run(1.0);
    EXPECT_EQ(crewtest::roster_text(other.crew), "/Cy/50/60/70, /Bo Ng/30/70/80");
    EXPECT_TRUE(exists(sim, "UMmuTPartner"));
    EXPECT_EQ(p.crew.crew_count(), 0);
}
}  // namespace
