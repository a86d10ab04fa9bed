// A world of the real simulator with the VEK2 class served by the vessel code linked into the
// test, optionally with the stand-in sound add-on loaded as vek2sim loads it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/platform/platform.h"
#include "host/sound_client.h"
#include "sim/scenario_io.h"
#include "support/sim_world.h"
#include "vessel/module.h"
#include "vessel/vek2.h"

namespace vek2test {

class Vek2World : public SimWorld {
public:
    explicit Vek2World(bool with_sound = true) {
        sound_client_detail::reset();
        add_class("VEK2", "VEK1A", ovcInit, ovcExit, "keys = GEAR RAMP LAND ENGINESTART\n");
        if (with_sound) {
            std::string error;
            sound = platform::load_module(VEK2_TEST_ROOT "/modules/OrbiterSound.dll", &error);
            EXPECT_NE(sound, nullptr) << error;
        }
    }
    ~Vek2World() {
        sound_client_detail::reset();
        if (sound) platform::unload_module(sound);
    }

    /// Makes a VEK2 through its whole creation: construction, class set-up, a scenario block
    /// of `lines` (none: an empty block) and post-creation.
    VEK2& vek2(const std::string& name, const std::vector<std::string>& lines = {}) {
        vek2sim::Vessel& v = create(name, "VEK2");
        std::vector<std::pair<std::string, int>> numbered;
        for (const std::string& line : lines)
            numbered.emplace_back(line, static_cast<int>(numbered.size()) + 1);
        vek2sim::Error error;
        EXPECT_TRUE(world.load_vessel_state(v, "test.scn", numbered, error)) << error.text();
        world.post_creation(v);
        return *static_cast<VEK2*>(v.iface);
    }

    /// What the host holds for a vessel.
    vek2sim::VesselDefinition& def(const VEK2& v) { return world.find(v.GetHandle())->def; }
    /// The host's record of one of the vessel's thrusters.
    static vek2sim::Thruster& thruster(THRUSTER_HANDLE th) {
        return *reinterpret_cast<vek2sim::Thruster*>(th);
    }
    /// The state of an animation of the vessel, 0 to 1.
    double animation(const VEK2& v, unsigned anim) { return def(v).animations.at(anim).state; }

    /// The lines that the vessel's clbkSaveState writes.
    static std::string saved_lines(VEK2& v) {
        vek2sim::ScenarioWriter writer;
        v.clbkSaveState(writer.handle());
        return writer.text;
    }

    /// Puts the vessel's gear wave into the working folder, so that the sound add-on can load
    /// and play it; before the vessel is made.
    void install_gear_wave() {
        const std::string waves = "Sound/_CustomVesselsSounds/VEK2/";
        std::filesystem::create_directories(folder.path() + "/" + waves);
        std::filesystem::copy_file(VEK2_TEST_ROOT "/" + waves + "gear.wav",
                                   folder.path() + "/" + waves + "gear.wav");
    }

    platform::ModuleHandle sound = nullptr;
};

}  // namespace vek2test
