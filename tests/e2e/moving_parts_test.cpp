// vek2sim run, end to end, for the VEK2's moving parts and engines-armed switch: scripts press
// the keys and step, and the scenarios they save show the GEAR, RAMP, LAND and ENGINESTART lines.
#include <gtest/gtest.h>

#include <string>

#include "sim_run.h"

namespace {

using vek2test::RunResult;
using vek2test::SimFolder;

// The vessel's four lines as a saved block holds them.
std::string own_lines(const std::string& gear, const std::string& ramp, const std::string& land,
                      int engine_on) {
    return "  GEAR " + gear + "\n  RAMP " + ramp + "\n  LAND " + land + "\n  ENGINESTART " +
           std::to_string(engine_on) + " \n";
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// 0.3 of a stroke per second, 0.03 per step of 0.1 s: 33 steps reach 0.99, the 34th reaches 1,
// the 35th finds the gear there and turns it to rest.
TEST(MovingParts, GearIsOutAfter34StepsAndAtRestAfter35) {
    SimFolder f;
    f.write("s.script", "key G\nstep 34 0.1\nsave a.scn\nstep 1 0.1\nsave b.scn\n");
    RunResult r = f.run("run --root root --script s.script");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(holds(f.read("a.scn"), "  GEAR 3 1.0000\n")) << f.read("a.scn");
    EXPECT_TRUE(holds(f.read("b.scn"), "  GEAR 1 1.0000\n")) << f.read("b.scn");
    EXPECT_TRUE(holds(r.out, " sound VEK2-1 play 51 0 255 0\n")) << r.out;
}

TEST(MovingParts, LegsPressedWithTheGearUpWaitUntilTheGearIsOut) {
    SimFolder f;
    f.write("s.script",
            "key J\nstep 20 0.1\nsave up.scn\n"
            "key G\nstep 34 0.1\nsave out.scn\n");
    RunResult r = f.run("run --root root --script s.script");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(holds(f.read("up.scn"), own_lines("0 0.0000", "0 0.0000", "3 0.0000", 0)))
        << f.read("up.scn");
    // The legs move in the step in which the gear reaches 1: one step of 0.03.
    EXPECT_TRUE(holds(f.read("out.scn"), own_lines("3 1.0000", "0 0.0000", "3 0.0300", 0)))
        << f.read("out.scn");
}

// Lines in any letter case are read, the parts go on from where they were loaded, and the
// saved block has the vessel's lines after the simulator's own.
TEST(MovingParts, LoadedStateGoesOnFromWhereItWasAndIsSavedAfterTheSimulatorsLines) {
    SimFolder f;
    f.write("parts.scn",
            "vessel VEK2-1 VEK2\n  landed Moon 10 20 30\n  gear 2 0.5\n  Ramp 3 0.25\n"
            "  LAND 1 1.0\n  ENGINESTART 2\nend\n");
    f.write("s.script", "step 1 0.1\nkey K\nstep 1 0.1\nkey K\n");
    RunResult r = f.run("run parts.scn --root root --script s.script --save end.scn");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // the vessel's own keys draw no warning in any case
    // Gear 0.5 - 2 x 0.03 = 0.44; ramp 0.25 + 2 x 0.03 = 0.31; legs at rest; K: 2 -> 0 -> 1.
    EXPECT_TRUE(holds(f.read("end.scn"),
                      "vessel VEK2-1 VEK2\n  landed Moon 10.000000 20.000000 30.000000\n  prop 0 60000.000\n" +
                          own_lines("2 0.4400", "3 0.3100", "1 1.0000", 1) + "end\n"))
        << f.read("end.scn");
}

TEST(MovingParts, DemoFlightEndsWithGearAndLegsOutAndTheEnginesArmed) {
    SimFolder f;
    RunResult r = f.run("run --root root --save end.scn");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(holds(f.read("end.scn"), own_lines("1 1.0000", "0 0.0000", "1 1.0000", 1)))
        << f.read("end.scn");
}

}  // namespace
