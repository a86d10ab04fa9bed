// The end-to-end flights: every NAME.scn in tests/e2e/flights is flown with NAME.script in a copy
// of the built simulator folder, and the script's expect lines say what must hold; a flight
// passes when vek2sim exits with 0. A new pair of files is a new case, named after the flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "host/platform/platform.h"
#include "sim_run.h"

namespace {

// The names of the scenarios in a folder, from its listing, in name order.
std::vector<std::string> scenarios(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& file : platform::list_files((folder + "/*.scn").c_str()))
        names.push_back(file.substr(0, file.size() - 4));
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> flights() {
    return scenarios(VEK2_FLIGHTS_DIR);
}

// The shipped scenarios that have a script: the demo and the other flights a user runs.
std::vector<std::string> shipped_flights() {
    std::vector<std::string> names;
    for (const std::string& name : scenarios(VEK2_ROOT_SCENARIOS_DIR))
        if (platform::file_exists(
                (std::string(VEK2_ROOT_SCENARIOS_DIR) + "/" + name + ".script").c_str()))
            names.push_back(name);
    return names;
}

// A test name of letters, digits and "_" only, as GoogleTest wants it.
std::string case_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!ascii::is_alnum(c)) c = '_';
    return name;
}

vek2test::RunResult fly(const vek2test::SimFolder& f, const std::string& flight) {
    const std::string base = std::string(VEK2_FLIGHTS_DIR) + "/" + flight;
    return f.run("run " + base + ".scn --script " + base + ".script --root root");
}

class Flight : public ::testing::TestWithParam<std::string> {};

TEST_P(Flight, HoldsWhatItsScriptExpects) {
    vek2test::SimFolder f;
    ASSERT_TRUE(platform::file_exists(
        (std::string(VEK2_FLIGHTS_DIR) + "/" + GetParam() + ".script").c_str()))
        << GetParam() << ".scn has no " << GetParam() << ".script";
    const vek2test::RunResult r = fly(f, GetParam());
    EXPECT_EQ(r.status, 0) << "messages:\n" << r.err << "flight log:\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(E2e, Flight, ::testing::ValuesIn(flights()), case_name);

// The shipped flights, flown as a user flies them: from the simulator folder's scenarios.
class ShippedFlight : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedFlight, HoldsWhatItsScriptExpects) {
    vek2test::SimFolder f;
    const std::string base = "root/scenarios/" + GetParam();
    const vek2test::RunResult r =
        f.run("run " + base + ".scn --script " + base + ".script --root root");
    EXPECT_EQ(r.status, 0) << "messages:\n" << r.err << "flight log:\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(Root, ShippedFlight, ::testing::ValuesIn(shipped_flights()), case_name);

// What a flight's status cannot say.
TEST(Flights, TheVesselsOwnLinesDrawNoWarningInAnyLetterCase) {
    vek2test::SimFolder f;
    const vek2test::RunResult r = fly(f, "loaded_parts_go_on");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(Flights, TheGearKeyPlaysTheGearSound) {
    vek2test::SimFolder f;
    const vek2test::RunResult r = fly(f, "gear_out_and_at_rest");
    EXPECT_NE(r.out.find(" key VEK2-1 G\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" sound VEK2-1 play 51 0 255 0\n"), std::string::npos) << r.out;
    // The key shows before what the vessel did with it.
    EXPECT_LT(r.out.find(" key VEK2-1 G\n"), r.out.find(" play 51 "));
}

TEST(Flights, TheSuitsJetsSetTheMemberDownWithoutACrash) {
    vek2test::SimFolder f;
    const vek2test::RunResult r = fly(f, "crew_jets_walk_and_back_in");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find(" crash "), std::string::npos) << r.out;
    // One touchdown, at the 1 m/s that the jets hold coming down, and one lift-off for the rise.
    const std::string touchdown = " touchdown UMmu_Capt-Ann_Lee ";
    const std::size_t at = r.out.find(touchdown);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(touchdown, at + 1), std::string::npos) << r.out;
    EXPECT_NEAR(std::stod(r.out.substr(at + touchdown.size())), 1.0, 0.1) << r.out;
    EXPECT_NE(r.out.find(" liftoff UMmu_Capt-Ann_Lee\n"), std::string::npos) << r.out;
}

}  // namespace
