// The sound add-on's wave reader: the input is the whole wave file, which a vessel loads into a
// slot through the add-on's entry point, then plays once at its own rate, once at a frequency of
// its own, and once looping.
//
// Whatever the file holds, the load is done or refused (the slot then plays nothing); a loaded
// wave plays for a length of 0 or more seconds, so that it has stopped once that much simulation
// time has passed, and a looping wave plays until it is stopped.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "crew_fuzz_world.h"

namespace {

using crewfuzz::check;

constexpr const char* WAVE = "Sound\\fuzz.wav";
constexpr int SLOT = 7;
// Longer than any wave of an input plays: a file of n bytes holds at most n bytes of data, which
// last n seconds at the lowest byte rate (1 per second), and none of its frequencies below plays
// slower than its own rate. Inputs stay far below 10 MB.
constexpr double LONGER_THAN_ANY_WAVE = 1e7;  // s

}  // namespace

// The add-on's entry points, compiled into this target from the add-on's own source.
extern "C" {
int GetVesselSoundID3(OBJHANDLE vessel);
BOOL LoadVesselWaveOBSound3(int id, int slot, const char* path, int kind);
BOOL PlayVesselWaveOBSound3(int id, int slot, int loop, int volume, int frequency);
BOOL IsPlayingVesselWave3(int id, int slot);
BOOL StopVesselWave3(int id, int slot);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    crewfuzz::Setup& s = crewfuzz::setup();
    s.write(platform::native_path(WAVE), std::string(reinterpret_cast<const char*>(data), size));
    crewfuzz::World w;
    vek2sim::Vessel& v = w.create("Ship", "Ship");
    const int id = GetVesselSoundID3(v.handle);
    check(id >= 0, "the vessel has a sound id");

    const BOOL loaded = LoadVesselWaveOBSound3(id, SLOT, WAVE, 0);
    check(loaded == 0 || loaded == 1, "a load is done or refused");
    // At its own rate, and at the highest frequency there is.
    for (int frequency : {0, 2147483647}) {
        check(PlayVesselWaveOBSound3(id, SLOT, 0, 255, frequency) == loaded,
              "a loaded wave plays, another does not");
        // A wave of no length (or shorter than the clock can tell) has ended at once.
        check(IsPlayingVesselWave3(id, SLOT) <= loaded, "only a loaded wave plays");
        w.world->step(LONGER_THAN_ANY_WAVE);
        check(IsPlayingVesselWave3(id, SLOT) == 0, "a wave that does not loop ends");
    }
    if (loaded) {
        check(PlayVesselWaveOBSound3(id, SLOT, 1, 255, 0) == 1, "a wave loops");
        w.world->step(LONGER_THAN_ANY_WAVE);
        check(IsPlayingVesselWave3(id, SLOT) == 1, "a looping wave plays on");
        check(StopVesselWave3(id, SLOT) == 1 && IsPlayingVesselWave3(id, SLOT) == 0,
              "until it is stopped");
    }
    return 0;
}
