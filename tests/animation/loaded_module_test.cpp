// The pod drive through the real host and the module library as vek2sim loads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/platform/platform.h"
#include "support/sim_world.h"

namespace {

// The pods that tilt with the main engine: the first animation of P1, P2, P3, P4, P5, P9, P10,
// P11, P12 and P13. The host numbers animations in creation order, pods first.
constexpr unsigned MAIN_PODS[] = {0, 4, 8, 12, 16, 34, 38, 42, 46, 50};

TEST(LoadedModule, MainPodsTiltWhileTheMainGroupFires) {
    vek2test::SimWorld sim;
    std::filesystem::create_directories(sim.folder.path() + "/modules");
    // The module's file as the platform names "modules\VEK1A.dll".
    const std::string module = platform::native_path("modules\\VEK1A.dll");
    std::filesystem::copy_file(std::string(VEK2_TEST_ROOT "/") + module,
                               sim.folder.path() + "/" + module);
    sim.folder.write("config/vessels/VEK2.cfg", "module = VEK1A\n");
    vek2sim::Vessel& v = sim.create("VEK2-1", "VEK2");
    ASSERT_NE(v.vclass->module->handle, nullptr) << "the module library was not loaded";
    post_creation(sim.world, v);

    sim.world.hold_thrust(v, THGROUP_MAIN, 1.0);
    // 0.15 a step: 0.15, 0.30, 0.45, 0.60, 0.75, 0.90, then 1 (1.05 held at 1) from the seventh.
    const double expected[] = {0.15, 0.30, 0.45, 0.60, 0.75, 0.90, 1.0, 1.0, 1.0};
    for (int step = 0; step < 9; ++step) {
        sim.world.step(0.05);
        for (unsigned k : MAIN_PODS)
            EXPECT_NEAR(v.def.animation_states[k], expected[step], 1e-12)
                << "pod animation " << k << ", step " << step + 1;
    }
    // The retro pods stay straight.
    EXPECT_EQ(v.def.animation_states[1], 0.0);
}

}  // namespace
