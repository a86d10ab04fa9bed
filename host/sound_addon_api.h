// The entry points that the sound add-on ("OrbiterSound.dll") exports, as the sound client calls
// them. The client resolves each by name; the add-on defines them with C linkage.
#pragma once

#include "host/types.h"

namespace sound_addon {

// Required entry points.
using GetVesselSoundID3 = int (*)(OBJHANDLE vessel);  ///< a vessel's sound id, or -1
using LoadVesselWaveOBSound3 = BOOL (*)(int id, int slot, const char* path, int kind);
using PlayVesselWaveOBSound3 = BOOL (*)(int id, int slot, int loop, int volume, int frequency);
using PlayVesselExclusiveWaveOBSound3 = BOOL (*)(int id, int slot, int loop, int volume,
                                                 int frequency);
using StopVesselWave3 = BOOL (*)(int id, int slot);
using IsPlayingVesselWave3 = BOOL (*)(int id, int slot);
using IsPlayingRadioVesselWave = BOOL (*)(int id);
using SoundOption3 = BOOL (*)(int id, int option, BOOL on);
using SetFrequency = BOOL (*)(int id, int slot, int frequency);
using ReplaceStockOBSound3 = BOOL (*)(int id, int stock_sound, const char* path);

// Entry points of the 3-D sound generation; without them the add-on plays in 2-D.
using LoadVesselWave3dOBSound4 = BOOL (*)(int id, int slot, const char* path, int kind,
                                          double min_distance);
using Set3dWaveParametersOBSound4 = BOOL (*)(int id, int slot, double min_distance,
                                             double max_distance);
using IsOrbiterSound3dOBSound4 = BOOL (*)();

}  // namespace sound_addon
