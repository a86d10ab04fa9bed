// A world of the real simulator with the VEK2 class served by the vessel code linked into the
// test, optionally with the stand-in sound add-on loaded as vek2sim loads it.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "host/platform/platform.h"
#include "host/sound_client.h"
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

    /// Makes a VEK2 through its whole creation: construction, class set-up, an empty scenario
    /// block and post-creation.
    VEK2& vek2(const std::string& name) {
        vek2sim::Vessel& v = create(name, "VEK2");
        vek2sim::Error error;
        EXPECT_TRUE(world.load_vessel_state(v, "test.scn", {}, error)) << error.text();
        world.post_creation(v);
        return *static_cast<VEK2*>(v.iface);
    }

    platform::ModuleHandle sound = nullptr;
};

}  // namespace vek2test
