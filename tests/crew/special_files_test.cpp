// The crew's files replaced by what is not a file: a FIFO in place of the record, the transfer
// record or the add-on's version file blocked the simulator for ever (reading, the open waits
// for a writer; writing, for a reader); /dev/zero linked as the record filled the memory until
// the process aborted; a 200 MB record file was read whole for its 104 bytes. Each check runs in
// a child process stopped after 20 s, so a regression fails rather than hangs. POSIX only:
// Windows' file systems hold no FIFO.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "crew/crew_fixture.h"
#include "host/bounded_child.h"

namespace {

namespace fs = std::filesystem;
using crewtest::CrewVessel;
using crewtest::CrewWorld;

const VECTOR3 SHIP_POS = _V(2.0e6, 0, 0);
constexpr const char* RECORD_FILE = "config/UMmutmp.cfg";
constexpr const char* TRANSFER_FILE = "config/UMmutmpT.cfg";
constexpr const char* VERSION_FILE = "meshes/UMmu/ver.dtf";

void make_fifo(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// A member who cannot leave because her record cannot be written stays aboard with her numbers.
std::string stayed_aboard(const CrewVessel& ship, int result) {
    if (result != crew::EVA_FAILED) return "the EVA gave " + std::to_string(result);
    if (ship.crew.crew_count() != 1 || ship.crew.age_by_name("Ann Lee") != 41)
        return "Ann Lee is not aboard as she was";
    return std::string();
}

TEST(CrewSpecialFiles, AFifoAsARecordToWriteFailsTheEvaAndSheStaysAboard) {
    struct Case {
        const char* file;
        bool docked;  // docked to a partner, the EVA is a transfer and writes its record
    };
    for (const Case c : {Case{RECORD_FILE, false}, Case{TRANSFER_FILE, true}}) {
        CrewWorld sim;
        CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
        ASSERT_EQ(ship.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
        if (c.docked) {
            CrewVessel& partner = sim.flying_ship("Partner", _V(SHIP_POS.x + 500, 0, 0));
            sim.dock(ship, 0, partner, 1);
        }
        make_fifo(c.file);
        const std::string failure = vek2test::in_bounded_child(
            20, [&] { return stayed_aboard(ship, ship.crew.eva_member("Ann Lee")); });
        EXPECT_EQ(failure, "") << c.file;
        EXPECT_TRUE(fs::is_fifo(c.file)) << c.file;
    }
}

// Ann Lee waits in the transfer vessel; her record replaced by a FIFO, the partner's scans take
// nobody and wait; the transfer vessel stays, so nobody is lost.
TEST(CrewSpecialFiles, AFifoAsTheTransferRecordToReadTakesNobodyIn) {
    CrewWorld sim;
    CrewVessel& ship = sim.flying_ship("Ship", SHIP_POS);
    ASSERT_EQ(ship.crew.add_member("Ann Lee", 41, 65, 74, "Capt"), 1);
    CrewVessel& partner = sim.flying_ship("Partner", _V(SHIP_POS.x + 500, 0, 0));
    sim.dock(ship, 0, partner, 1);
    ASSERT_EQ(ship.crew.eva_member("Ann Lee"), crew::EVA_TRANSFERRED);
    make_fifo(TRANSFER_FILE);
    const std::string failure = vek2test::in_bounded_child(20, [&]() -> std::string {
        // Three steps of 0.1 s from a scan timer of 0: one scan, at the third (0.3 s > 0.25 s).
        partner.crew.airlock.scan_timer = 0;
        sim.run(0.3);
        if (partner.crew.crew_count() != 0) return "the partner took someone in";
        if (sim.world.find("UMmuTPartner") == nullptr) return "the transfer vessel is gone";
        return std::string();
    });
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(fs::is_fifo(TRANSFER_FILE));
}

// A version file that is a FIFO reads as no version: the add-on is taken as outdated, as when the
// file is missing.
TEST(CrewSpecialFiles, AFifoAsTheVersionFileIsNoVersion) {
    CrewWorld sim(true, nullptr);
    make_fifo(VERSION_FILE);
    CrewVessel& ship = sim.ship("Ship");
    const std::string failure = vek2test::in_bounded_child(20, [&]() -> std::string {
        if (ship.crew.init(ship.GetHandle()) != crew::INIT_READY) return "init failed";
        if (ship.crew.addon_outdated != 1) return "the add-on was not taken as outdated";
        return std::string();
    });
    EXPECT_EQ(failure, "");
}

// The crew add-on's own vessel class reads the record at class set-up. Ann Lee's record: age 38,
// pulse 65, weight 74 kg at bytes 80, 84 and 92; a crew vessel weighs her weight and an 80 kg
// suit. The add-on's defaults when there is no record: age 41, pulse 60, weight 70 kg.
class CrewAddonSpecialFiles : public ::testing::Test {
protected:
    CrewAddonSpecialFiles() : sim(true, "2.0", false) {
        for (const char* host_name : {"modules\\UMmu.dll", "config\\vessels\\UMmu.cfg"}) {
            const std::string file = platform::native_path(host_name);
            const fs::path to = fs::path(sim.folder.path()) / file;
            fs::create_directories(to.parent_path());
            fs::copy_file(std::string(VEK2_TEST_ROOT "/") + file, to,
                          fs::copy_options::overwrite_existing);
        }
    }
    static std::string ann_lee() {
        std::string r(104, '\0');
        r.replace(0, 17, "UMmu_Capt-Ann Lee");
        r.replace(40, 10, "ummu/ummup");
        for (const auto& [offset, value] : {std::pair{80, 38}, {84, 65}, {88, 100}, {92, 74}})
            r[static_cast<std::size_t>(offset)] = static_cast<char>(value);
        return r;
    }
    // The crew vessel's empty mass as its class set-up gave it, kg.
    double crew_vessel_mass() { return sim.create("UMmu_Capt-Ann_Lee", "UMmu").def.empty_mass; }
    CrewWorld sim;
};

TEST_F(CrewAddonSpecialFiles, ARecordThatIsNoFileGivesTheDefaultMemberWithoutBlocking) {
    make_fifo(RECORD_FILE);
    for (const char* record : {"FIFO", "/dev/zero"}) {
        if (std::string(record) == "/dev/zero") {
            fs::remove(RECORD_FILE);
            fs::create_symlink("/dev/zero", RECORD_FILE);
        }
        const std::string failure = vek2test::in_bounded_child(20, [&]() -> std::string {
            const std::int64_t before = vek2test::bytes_read_by_process();
            const double mass = crew_vessel_mass();
            const std::int64_t read = vek2test::bytes_read_by_process() - before;
            if (mass != 70 + 80) return "empty mass " + std::to_string(mass);
            // 64 KiB holds what the class set-up reads besides (its class config); /dev/zero
            // once ran to a gigabyte.
            if (before >= 0 && read >= 65536) return "read " + std::to_string(read) + " bytes";
            return std::string();
        });
        EXPECT_EQ(failure, "") << record;
    }
}

TEST_F(CrewAddonSpecialFiles, A200MegabyteRecordFileIsReadOnlyForItsRecord) {
    sim.folder.write(RECORD_FILE, ann_lee());
    fs::resize_file(RECORD_FILE, 200'000'000);  // sparse: 104 bytes on disk
    const std::int64_t before = vek2test::bytes_read_by_process();
    EXPECT_EQ(crew_vessel_mass(), 74 + 80);
    if (before >= 0) {
        EXPECT_LT(vek2test::bytes_read_by_process() - before, 65536);
    }
}

}  // namespace
#endif
