// vek2sim run, end to end, for the VEK2's moving parts and engines-armed switch: the demo flight
// and the scenario it saves. The flights in tests/e2e/flights press the keys part by part.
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

TEST(MovingParts, DemoFlightEndsWithGearAndLegsOutAndTheEnginesArmed) {
    SimFolder f;
    RunResult r = f.run("run --root root --save end.scn");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(holds(f.read("end.scn"), own_lines("1 1.0000", "0 0.0000", "1 1.0000", 1)))
        << f.read("end.scn");
}

}  // namespace
