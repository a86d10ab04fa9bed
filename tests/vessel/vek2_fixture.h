// A world of the real simulator with the VEK2 class served by the vessel code linked into the
// test, optionally with the stand-in sound add-on loaded as vek2sim loads it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "crew/crew_data.h"
#include "host/platform/platform.h"
#include "host/sound_client.h"
#include "sim/formats/scenario_io.h"
#include "support/sim_world.h"
#include "vessel/module.h"
#include "vessel/vek2.h"

namespace vek2test {

class Vek2World : public SimWorld {
public:
    /// A world where VEK2 vessels can be made, with the sound add-on loaded when `with_sound`,
    /// and the crew add-on (its module, class, version file and ID configurations) installed in
    /// the working folder when `with_crew_addon`.
    explicit Vek2World(bool with_sound = true, bool with_crew_addon = true) {
        sound_client_detail::reset();
        crew::detail::reset();
        if (with_crew_addon) install_crew_addon();
        // The class as the simulator folder defines it (keys, docking port), served by the
        // vessel code linked into the test.
        copy_from_root("config/vessels/VEK2.cfg");
        classes.add_builtin_module("VEK1A", ovcInit, ovcExit);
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
        EXPECT_TRUE(load_vessel_state(world, v, "test.scn", numbered, error)) << error.text();
        post_creation(world, v);
        return *static_cast<VEK2*>(v.iface);
    }

    /// What the host holds for a vessel.
    vek2sim::VesselDefinition& def(const VEK2& v) { return world.find(v.GetHandle())->def; }
    /// The host's record of one of the vessel's thrusters.
    const vek2sim::Thruster& thruster(const VEK2& v, THRUSTER_HANDLE th) {
        return *def(v).thruster(th);
    }
    /// The vacuum maximum thrust the host holds for one of the vessel's thrusters, N.
    double max0(const VEK2& v, THRUSTER_HANDLE th) {
        return def(v).thruster_max0[static_cast<size_t>(def(v).index_of(th))];
    }
    /// The level the host holds for one of the vessel's thrusters.
    static double level(THRUSTER_HANDLE th) { return vek2sim::VesselDefinition::level_of(th); }
    /// The state of an animation of the vessel, 0 to 1.
    double animation(const VEK2& v, unsigned anim) { return def(v).animation_states.at(anim); }

    /// The lines that the vessel's clbkSaveState writes.
    static std::string saved_lines(VEK2& v) {
        vek2sim::ScenarioWriter writer;
        v.clbkSaveState(writer.handle());
        return writer.text;
    }

    /// Puts the vessel's waves into the working folder, so that the sound add-on can load and
    /// play them; before the vessel is made.
    void install_waves() {
        const std::string waves = "Sound/_CustomVesselsSounds/VEK2/";
        for (const char* wave : {"gear.wav", "LAND.wav"}) copy_from_root(waves + wave);
    }

    /// Copies the crew add-on's files from the built simulator folder into the working folder,
    /// as a user installs it: the module (which is also its presence file), its class, its
    /// version file and its ID configurations.
    void install_crew_addon() {
        copy_from_root(platform::native_path("modules\\UMmu.dll"));
        copy_from_root("config/vessels/UMmu.cfg");
        copy_from_root("meshes/UMmu/ver.dtf");
        std::filesystem::copy(VEK2_TEST_ROOT "/config/UMMUIdConfig",
                              folder.path() + "/config/UMMUIdConfig");
    }

    /// Copies one file (a path relative to the simulator folder) into the working folder.
    void copy_from_root(const std::string& relative) {
        const std::filesystem::path to = std::filesystem::path(folder.path()) / relative;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(std::filesystem::path(VEK2_TEST_ROOT) / relative, to,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    platform::ModuleHandle sound = nullptr;
};

}  // namespace vek2test
