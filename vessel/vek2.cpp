#include "vessel/vek2.h"

#include "host/sound_client.h"
#include "vessel/sound_slots.h"

namespace {

using namespace vek2_sound;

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
    // Every animation exists before any scenario state is read.
    animation::define_animations(*this, animations);
    // Retracted, the gear is shown folded into the hull.
    SetAnimation(animations.anim_gear, gear_animation_state(gear_proc));
    engine_on = 0;
}

// The class configuration is not read: every value is a constant of the class set-up's tables.
// The crew's set-up comes last, once the vessel has its empty mass.
void VEK2::clbkSetClassCaps(FILEHANDLE) {
    flight::set_class_caps(*this, handles);
    crew_selected = 0;
    setup_crew();
}

void VEK2::clbkPostCreation() {
    sound_id = ConnectToOrbiterSoundDLL(GetHandle());
    SetMyDefaultWaveDirectory(WAVE_FOLDER);
    RequestLoadVesselWave(sound_id, SLOT_GEAR, "gear.wav", WAVE_KIND);
    RequestLoadVesselWave(sound_id, SLOT_LAND, "LAND.wav", WAVE_KIND);
    for (const SoundOption& o : SOUND_OPTIONS) SoundOptionOnOff(sound_id, o.option, o.on);
}
