// The telemetry file: its header, one row per vessel at the first step at or after each
// multiple of the interval, and the figures and group levels in a row.
#include "sim/formats/telemetry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/platform/platform.h"
#include "host/sdk.h"
#include "sim/formats/scenario.h"
#include "sim/formats/script.h"
#include "support/sim_world.h"

namespace {

// A test vessel of 1000 kg empty and a 500 kg tank, with a main engine of 1000 N; its origin
// stands 1 m above its touchdown points.
class Probe final : public VESSEL2 {
public:
    Probe(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(1000);
        SetTouchdownPoints(_V(0, -1, 1), _V(-1, -1, -1), _V(1, -1, -1));
        PROPELLANT_HANDLE tank = CreatePropellantResource(500);
        THRUSTER_HANDLE main = CreateThruster(_V(0, 0, -2), _V(0, 0, 1), 1000, tank, 3000);
        CreateThrusterGroup(&main, 1, THGROUP_MAIN);
    }
};

VESSEL* probe_init(OBJHANDLE h, int fm) {
    return new Probe(h, fm);
}
void probe_exit(VESSEL* v) {
    delete static_cast<Probe*>(v);
}

class TelemetryTest : public ::testing::Test {
protected:
    TelemetryTest() { reset(); }
    // A new world at time 0: A landed facing east, "Lem,2" a degree of longitude away.
    void reset() {
        sim.reset();
        sim = std::make_unique<vek2test::SimWorld>();
        sim->add_class("Probe", "ProbeModule", probe_init, probe_exit);
        vek2sim::Scenario scn;
        EXPECT_TRUE(vek2sim::parse_scenario("r.scn",
                                            "vessel A Probe\n  landed Moon 0 0 90\nend\n"
                                            "vessel Lem,2 Probe\n  landed Moon 1 0 0\nend\n",
                                            scn, error) &&
                    vek2sim::load_scenario(sim->world, scn, error))
            << error.text();
    }
    // Runs a script with telemetry every `every` seconds in steps of `dt`; the file's lines.
    std::vector<std::string> fly(const std::string& text, double every, double dt) {
        vek2sim::Script script;
        EXPECT_TRUE(vek2sim::parse_script("r.script", text, script, error)) << error.text();
        const std::string path = sim->folder.path() + "/t.csv";
        vek2sim::Telemetry telemetry;
        EXPECT_TRUE(telemetry.open(path, every));
        vek2sim::RunSettings settings;
        settings.dt = dt;
        settings.telemetry = &telemetry;
        EXPECT_EQ(vek2sim::run_script(sim->world, script, settings, error), 0) << error.text();
        EXPECT_TRUE(telemetry.close());
        std::string csv;
        EXPECT_TRUE(platform::read_file(path.c_str(), csv));
        std::vector<std::string> lines;
        for (size_t start = 0, end; start < csv.size(); start = end + 1) {
            end = csv.find('\n', start);
            lines.push_back(csv.substr(start, end - start));
        }
        return lines;
    }
    // The time and vessel columns of the rows after the header.
    static std::vector<std::string> stamps(const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (size_t i = 1; i < lines.size(); ++i) {
            const size_t second = lines[i].find(',', lines[i].find(',') + 1);
            const size_t third = lines[i].find(",landed");
            out.push_back(lines[i].substr(0, third != std::string::npos ? third : second));
        }
        return out;
    }

    std::unique_ptr<vek2test::SimWorld> sim;
    vek2sim::Error error;
};

TEST_F(TelemetryTest, OneRowPerVesselAtEachIntervalFromTheStart) {
    struct Case {
        const char* name;
        const char* script;
        double every, dt;
        std::vector<const char*> times;  // of the rows, each for A and then "Lem,2"
    };
    const Case cases[] = {
        // 1 s in steps of 0.05 s, a row every 0.1 s: 0.0 to 1.0, 11 rows per vessel.
        {"every second step",
         "wait 1\n",
         0.1,
         0.05,
         {"0.000", "0.100", "0.200", "0.300", "0.400", "0.500", "0.600", "0.700", "0.800", "0.900",
          "1.000"}},
        // Due at 0, 0.25, 0.5, 0.75 and 1: written at the first step at or after each.
        {"between steps", "step 10\n", 0.25, 0.1, {"0.000", "0.300", "0.500", "0.800", "1.000"}},
        // Steps longer than the interval: one row each, never two at one time.
        {"steps longer", "step 3\n", 0.05, 0.1, {"0.000", "0.100", "0.200", "0.300"}},
    };
    for (const Case& c : cases) {
        reset();
        const std::vector<std::string> lines = fly(c.script, c.every, c.dt);
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.front(),
                  "t,vessel,status,alt,vs,hs,pitch,bank,hdg,mass,prop,main,retro,hover,agl,rho,"
                  "mach");
        std::vector<std::string> wanted;
        for (const char* t : c.times) {
            wanted.push_back(std::string(t) + ",A");
            wanted.push_back(std::string(t) + ",\"Lem,2\"");
        }
        EXPECT_EQ(stamps(lines), wanted) << c.name;
    }
}

TEST_F(TelemetryTest, ARowHoldsTheFiguresAndTheGroupLevels) {
    // Landed facing east, 1 m up, 1000 + 500 kg; the main engine held at 0.5 from the first
    // step: 500 N / 3000 m/s burns 0.00833 kg in 0.05 s, which shows as 500.0 still. Its
    // touchdown points on the ground, in no air. They have no friction: the 500 N slide it along
    // the ground at 500 / 1500 x 0.05 = 0.017 m/s.
    const std::vector<std::string> lines = fly("thrust A main 0.5\nstep\n", 0.05, 0.05);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1],
              "0.000,A,landed,1.0,0.00,0.00,0.0,0.0,90.0,1500.0,500.0,0.000,0.000,0.000,0.00,"
              "0,0.000");
    EXPECT_EQ(lines[3],
              "0.050,A,landed,1.0,0.00,0.02,0.0,0.0,90.0,1500.0,500.0,0.500,0.000,0.000,0.00,"
              "0,0.000");
}

TEST(Telemetry, ARowEndsWithTheTouchdownPointsHeightTheAirAndTheMachNumber) {
    // A body of exponential air built here, 1.225 kg/m^3 at the surface, 8,500 m of scale
    // height, sound at 340.3 m/s, a sphere of 6,371 km that does not turn. 1000 m up the air is
    // 1.225 exp(-1000 / 8500) = 1.225 x 0.8890099 = 1.089037 kg/m^3; flying level east at
    // 170.15 m/s is Mach 170.15 / 340.3 = 0.5; the touchdown points 1 m below the origin are
    // 999 m up.
    vek2sim::Body air;
    air.name = "Airy";
    air.radius = 6371.0e3;
    air.gm = 3.986004418e14;
    air.air = {vek2sim::AirModel::EXPONENTIAL, 1.225, 8500, 340.3};
    vek2test::SimWorld sim({air});
    sim.add_class("Probe", "ProbeModule", probe_init, probe_exit);
    vek2sim::Scenario scn;
    vek2sim::Error error;
    ASSERT_TRUE(vek2sim::parse_scenario(
                    "r.scn", "vessel A Probe\n  flying Airy 0 0 1000 90 0 0 0 170.15 0\nend\n", scn,
                    error) &&
                vek2sim::load_scenario(sim.world, scn, error))
        << error.text();
    const std::string path = sim.folder.path() + "/t.csv";
    vek2sim::Telemetry telemetry;
    ASSERT_TRUE(telemetry.open(path, 0.1));
    telemetry.sample(sim.world);
    ASSERT_TRUE(telemetry.close());
    std::string csv;
    ASSERT_TRUE(platform::read_file(path.c_str(), csv));
    EXPECT_EQ(csv.substr(csv.find('\n') + 1),
              "0.000,A,flying,1000.0,0.00,170.15,0.0,0.0,90.0,1500.0,500.0,0.000,0.000,0.000,"
              "999.00,1.08904,0.500\n");
}

TEST(Telemetry, ATouchdownBetweenTheRowsOfTheGridGetsARowOfItsOwn) {
    // Over the Moon's north pole, its touchdown points 1.05 m above the ground and its gear
    // reaching 0.05 m further: a fall of 1 m at g = 1.62494 m/s^2 takes sqrt(2 / g) = 1.109 s,
    // in the step that ends at 1.150 s, between the rows of 1.0 and 1.5.
    vek2test::SimWorld sim{vek2test::SimWorld::still_bodies()};
    sim.add_class("Probe", "ProbeModule", probe_init, probe_exit);
    vek2sim::Scenario scn;
    vek2sim::Error error;
    ASSERT_TRUE(vek2sim::parse_scenario("r.scn",
                                        "vessel A Probe\n  pos 0 1737402.05 0\n  vel 0 0 0\nend\n",
                                        scn, error) &&
                vek2sim::load_scenario(sim.world, scn, error))
        << error.text();
    const std::string path = sim.folder.path() + "/t.csv";
    vek2sim::Telemetry telemetry;
    ASSERT_TRUE(telemetry.open(path, 0.5));
    telemetry.sample(sim.world);
    for (int i = 0; i < 30; ++i) {
        sim.world.step(0.05);
        telemetry.sample(sim.world);
    }
    ASSERT_TRUE(telemetry.close());
    std::string csv;
    ASSERT_TRUE(platform::read_file(path.c_str(), csv));
    std::vector<std::string> times;
    for (size_t at = csv.find('\n') + 1; at < csv.size(); at = csv.find('\n', at) + 1)
        times.push_back(csv.substr(at, csv.find(',', at) - at));
    EXPECT_EQ(times, (std::vector<std::string>{"0.000", "0.500", "1.000", "1.150", "1.500"}));
    EXPECT_NE(csv.find("1.150,A,landed,"), std::string::npos) << csv;
}

TEST(Telemetry, AFileThatCannotBeOpenedIsRefusedWithTheReason) {
    vek2test::TempFolder folder;
    vek2sim::Telemetry telemetry;
    EXPECT_FALSE(telemetry.open(folder.path() + "/no/such/folder/t.csv", 0.1));
    EXPECT_EQ(telemetry.failure(), "its folder is missing: no such file or directory");
    EXPECT_FALSE(telemetry.close());
    // A file that opens forgets the failure before it.
    EXPECT_TRUE(telemetry.open(folder.path() + "/t.csv", 0.1));
    EXPECT_EQ(telemetry.failure(), "");
    EXPECT_TRUE(telemetry.close());
}

}  // namespace
