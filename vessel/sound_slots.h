// The vessel's sounds at the sound service: the wave folder and the slots its waves are loaded
// into, shared by the sound set-up and the keys that play them.
#pragma once

namespace vek2_sound {

/// The folder that the wave names below are looked up in.
constexpr const char* WAVE_FOLDER = "Sound\\_CustomVesselsSounds\\VEK2";
/// Slot of "gear.wav", played by the gear key.
constexpr int SLOT_GEAR = 51;
/// Slot of "LAND.wav"; loaded, but nothing plays it.
constexpr int SLOT_LAND = 52;
/// How the sound service plays both waves.
constexpr int WAVE_KIND = 2;

}  // namespace vek2_sound
