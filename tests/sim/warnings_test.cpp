// Warnings given while a scenario loads wait for the load to succeed: a load that fails on bad
// input drops them, so its error is the one message; a good load prints them in order.
#include "sim/formats/warnings.h"

#include <gtest/gtest.h>

#include <string>

#include "host/sdk.h"
#include "sim/formats/scenario.h"
#include "support/sim_world.h"

namespace {

// A test vessel that, at class set-up, asks for a vessel of a class that does not exist.
class Maker final : public VESSEL2 {
public:
    Maker(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(100);
        VESSELSTATUS status{};
        oapiCreateVessel("Twin", "NoSuch", status);
    }
};

VESSEL* maker_init(OBJHANDLE h, int fm) {
    return new Maker(h, fm);
}
void maker_exit(VESSEL* v) {
    delete static_cast<Maker*>(v);
}

// Loads a scenario under a warning hold, released when the load succeeds; what reached standard
// error.
std::string load_under_hold(const std::string& text, bool& loaded) {
    vek2test::SimWorld sim;
    sim.add_class("Maker", "MakerModule", maker_init, maker_exit);
    vek2sim::Scenario scn;
    vek2sim::Error error;
    EXPECT_TRUE(vek2sim::parse_scenario("w.scn", text, scn, error)) << error.text();
    ::testing::internal::CaptureStderr();
    {
        vek2sim::WarningHold hold;
        loaded = vek2sim::load_scenario(sim.world, scn, error);
        if (loaded) hold.release();
    }
    return ::testing::internal::GetCapturedStderr();
}

TEST(Warnings, AVesselNotCreatedWhileLoadingIsWarnedAboutOnlyWhenTheLoadSucceeds) {
    const std::string maker = "vessel M Maker\n  WIBBLE 1\nend\n";
    bool loaded = false;
    EXPECT_EQ(load_under_hold(maker + "vessel B Maker\n  landed Moon x 0 0\nend\n", loaded), "");
    EXPECT_FALSE(loaded);
    const std::string err = load_under_hold(maker, loaded);
    EXPECT_TRUE(loaded);
    // In the order given: the vessel asked for at class set-up, then the line passed over.
    EXPECT_EQ(
        err.rfind("vek2sim: warning: vessel \"Twin\" not created: unknown vessel class \"NoSuch\"",
                  0),
        0u)
        << err;
    EXPECT_NE(
        err.find("\nvek2sim: w.scn:2: warning: M does not read \"WIBBLE 1\"; line passed over\n"),
        std::string::npos)
        << err;
}

TEST(Warnings, WithoutAHoldAWarningIsPrintedAtOnce) {
    ::testing::internal::CaptureStderr();
    vek2sim::warn("vek2sim: warning: now");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vek2sim: warning: now\n");
}

}  // namespace
