#include "vessel/vek2.h"

#include "host/sound_client.h"

namespace {

// Sound slots and the files loaded into them, from the vessel's wave folder.
constexpr const char* WAVE_FOLDER = "Sound\\_CustomVesselsSounds\\VEK2";
constexpr int SLOT_GEAR = 51;
constexpr int SLOT_LAND = 52;
constexpr int WAVE_KIND = 2;

// Sound options set after the waves are loaded, in this order: option number, on (1) or off (0).
struct SoundOption {
    int option;
    int on;
};
constexpr SoundOption SOUND_OPTIONS[] = {
    {5, 1}, {6, 1}, {7, 1}, {13, 1}, {14, 1}, {16, 0}, {17, 0},
};

}  // namespace

VEK2::VEK2(OBJHANDLE hVessel, int flightmodel) : VESSEL2(hVessel, flightmodel) {
    gear_status = ramp_status = land_status = DOOR_CLOSED;
    gear_proc = ramp_proc = land_proc = 0.0;
    tilt_main = tilt_retro = 0.0;
    for (double& tilt : tilt_rcs) tilt = 0.0;
    DefineAnimations();  // every animation exists before any scenario state is read
    engine_on = 0;
}

void VEK2::clbkPostCreation() {
    sound_id = ConnectToOrbiterSoundDLL(GetHandle());
    SetMyDefaultWaveDirectory(WAVE_FOLDER);
    RequestLoadVesselWave(sound_id, SLOT_GEAR, "gear.wav", WAVE_KIND);
    RequestLoadVesselWave(sound_id, SLOT_LAND, "LAND.wav", WAVE_KIND);
    for (const SoundOption& o : SOUND_OPTIONS) SoundOptionOnOff(sound_id, o.option, o.on);
}

void VEK2::clbkPostStep(double /*simt*/, double /*simdt*/, double /*mjd*/) {
    // The step is a sequence of phases; the door and switch phases join it after the pod drive.
    DrivePodAnimations();
}
