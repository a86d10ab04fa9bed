// A world of the real simulator in a fresh working folder, with a plain vessel class for sound
// handles, an optional sound add-on (the stand-in or one of its variants) loaded by path as the
// simulator loads it, and the sound client forgotten before and after.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/platform/platform.h"
#include "host/sdk.h"
#include "host/sound_client.h"
#include "support/sim_world.h"

namespace soundtest {

constexpr const char* LOG_FILE = "OrbiterSound_Log.txt";
constexpr const char* VEK2_FOLDER = "Sound\\_CustomVesselsSounds\\VEK2";

/// The log's first lines, written once when the file is made.
inline std::string log_header() {
    return "Orbiter Sound Log Started\n" + std::string(29, '*') + "\n\n";
}
/// One entry of the log as it is written.
inline std::string log_entry(const std::string& message) {
    return std::string(38, '-') + "\n" + message + "\n\n";
}

/// A vessel that does nothing of its own: a handle with a name for the sound calls.
struct PlainVessel final : VESSEL2 {
    using VESSEL2::VESSEL2;
};
inline VESSEL* make_plain_vessel(OBJHANDLE h, int flight_model) {
    return new PlainVessel(h, flight_model);
}
inline void delete_plain_vessel(VESSEL* v) {
    delete static_cast<PlainVessel*>(v);
}

/// Bytes of a RIFF/WAVE file: PCM format, `data_bytes` bytes of silence, the data chunk
/// declaring `declared_bytes` (default: the bytes it holds), optionally an odd-sized chunk of
/// another kind between the format and the data.
inline std::string wave_bytes(std::uint32_t sample_rate, std::uint16_t channels, std::uint16_t bits,
                              std::uint32_t data_bytes, std::int64_t declared_bytes = -1,
                              bool extra_chunk = false) {
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    };
    const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
    std::string body = "WAVE";
    body += "fmt " + u32(16) + u16(1) + u16(channels) + u32(sample_rate) +
            u32(sample_rate * block) + u16(block) + u16(bits);
    if (extra_chunk) body += "LIST" + u32(3) + std::string("abc") + std::string(1, '\0');
    const std::uint32_t declared =
        declared_bytes < 0 ? data_bytes : static_cast<std::uint32_t>(declared_bytes);
    body += "data" + u32(declared) + std::string(data_bytes, static_cast<char>(0x80));
    return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

class SoundFixture : public ::testing::Test {
protected:
    SoundFixture() {
        sound_client_detail::reset();
        sim.add_class("Plain", "PlainModule", make_plain_vessel, delete_plain_vessel);
    }
    ~SoundFixture() override {
        sound_client_detail::reset();
        unload_addon();
    }

    /// Loads a sound add-on by its absolute path; no other may be loaded already.
    void load_addon(const char* path) {
        ASSERT_EQ(platform::find_loaded_module("OrbiterSound.dll"), nullptr)
            << "a sound add-on is still loaded from an earlier test";
        std::string error;
        addon = platform::load_module(path, &error);
        ASSERT_NE(addon, nullptr) << error;
    }
    void unload_addon() {
        if (addon != nullptr) platform::unload_module(addon);
        addon = nullptr;
    }

    /// A new vessel's handle.
    OBJHANDLE vessel(const std::string& name) { return sim.create(name, "Plain").handle; }

    /// The "sound" events of the flight log so far, without time.
    std::vector<std::string> sound_events() const {
        std::vector<std::string> out;
        for (const std::string& e : sim.log.captured())
            if (e.rfind("sound ", 0) == 0) out.push_back(e);
        return out;
    }
    /// The events printed since the count `from` (an earlier sound_events().size()).
    std::vector<std::string> sound_events_since(std::size_t from) const {
        std::vector<std::string> all = sound_events();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    }

    std::string log_text() const { return sim.folder.read(LOG_FILE); }

    vek2test::SimWorld sim;
    platform::ModuleHandle addon = nullptr;
};

}  // namespace soundtest
