// The sound client: a vessel's link to the optional sound add-on, the module "OrbiterSound.dll".
//
// The add-on is used only when it is already loaded in the process; the client never loads it.
// Without it every call returns 0 and nothing else changes. The client's state (the add-on's entry
// points and the wave folder) is shared by every vessel of the module that links it. Failures are
// appended to "OrbiterSound_Log.txt" in the working folder.
#pragma once

#include "host/types.h"

/// Connects a vessel to the sound add-on: resolves its entry points and returns the vessel's sound
/// id, 0 to 59, or -1 when there is no usable add-on (the reason is logged).
int ConnectToOrbiterSoundDLL(OBJHANDLE hVessel);

/// Sets the folder that wave names are looked up in; it must begin with
/// "Sound\_CustomVesselsSounds\" (ASCII case ignored). Returns false, logs, and leaves the folder
/// unset (names are then used as given) for an empty or misplaced folder.
bool SetMyDefaultWaveDirectory(const char* folder);

/// Loads wave file `file_name` (in the wave folder) into `slot` (1 to 60) of vessel sound `id`;
/// `kind` tells the add-on how the sound is heard. 1 done, 0 not.
int RequestLoadVesselWave(int id, int slot, const char* file_name, int kind);
/// Switches sound option `option` (1 to 24) of vessel sound `id` on (1) or off (0). 1 done, 0 not.
int SoundOptionOnOff(int id, int option, int on);
/// 1 while the wave in `slot` of vessel sound `id` plays, else 0.
int IsPlaying(int id, int slot);
/// Stops the wave in `slot`. 1 done, 0 not.
int StopVesselWave(int id, int slot);
/// Plays the wave in `slot`; `loop` 1 repeats it, `volume` 0 to 255, `frequency` in Hz (0: the
/// wave's own). 1 done, 0 not.
int PlayVesselWave(int id, int slot, int loop, int volume, int frequency);

namespace sound_client_detail {
/// Forgets the add-on and what its look-up found, the wave folder and the log's entry count, as
/// when the module is loaded afresh. For tests.
void reset();
}  // namespace sound_client_detail
