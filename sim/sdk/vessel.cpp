// The simulator's definitions of VESSEL's operations and VESSEL2's base callbacks.
#include <cstring>

#include "host/sdk.h"
#include "sim/formats/scenario_io.h"
#include "sim/sdk/sdk.h"

using vek2sim::Vessel;
using vek2sim::World;

// Resolves the handle into host_ once; the methods below pass host_ through host_record on every
// call and handle a null result, so a VESSEL without a record gives empty names and does nothing
// on load or save.
VESSEL::VESSEL(OBJHANDLE hVessel, int fmodel)
    : handle_(hVessel), host_(vek2sim::vessel_of(hVessel)), flight_model_(fmodel) {}

OBJHANDLE VESSEL::GetHandle() const {
    return handle_;
}

// The pointer leads into the record's own string, so it holds only while the vessel exists and its
// name is unchanged; copy it to keep it.
const char* VESSEL::GetName() const {
    Vessel* v = vek2sim::host_record(host_);
    return v ? v->name.c_str() : "";
}

const char* VESSEL::GetClassName() const {
    Vessel* v = vek2sim::host_record(host_);
    return v && v->vclass ? v->vclass->name.c_str() : "";
}

void VESSEL::ParseScenarioLineEx(char* line, void* status) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v || !status) return;
    // The untyped status must be the LoadState of the running load: the cast cannot check it, and
    // only null is caught above.
    vek2sim::parse_host_line(*v->world, *static_cast<vek2sim::LoadState*>(status), line);
}

void VESSEL::SaveDefaultState(FILEHANDLE scn) const {
    Vessel* v = vek2sim::host_record(host_);
    auto* file = reinterpret_cast<vek2sim::FileObject*>(scn);
    // The kind has to be tested before the downcast below, which checks nothing itself; a null
    // handle or a file of another kind gets no lines.
    if (!v || !file || file->kind != vek2sim::FileObject::SCENARIO_OUT) return;
    vek2sim::write_host_lines(*v, *static_cast<vek2sim::ScenarioWriter*>(file));
}

// --- VESSEL2: the base behaviour of every callback --------------------------------------------

VESSEL2::VESSEL2(OBJHANDLE hVessel, int fmodel) : VESSEL(hVessel, fmodel) {}

void VESSEL2::clbkSetClassCaps(FILEHANDLE) {}

// An override that calls neither this nor SaveDefaultState leaves the host's lines out of the
// vessel's block.
void VESSEL2::clbkSaveState(FILEHANDLE scn) {
    SaveDefaultState(scn);
}

// Hands every remaining line to the host. An override that reads its own keys must pass the others
// to ParseScenarioLineEx with the same status, or the host's state in them is lost.
void VESSEL2::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    char* line;
    while (oapiReadScenario_nextline(scn, line)) ParseScenarioLineEx(line, status);
}

// Here status is a VESSELSTATUS, not the LoadState that clbkLoadStateEx receives.
void VESSEL2::clbkSetStateEx(const void* status) {
    Vessel* v = vek2sim::vessel_of(GetHandle());
    // The unqualified apply_status is found through its vek2sim arguments.
    if (v && status) apply_status(*v->world, *v, *static_cast<const VESSELSTATUS*>(status));
}

void VESSEL2::clbkPostCreation() {}
void VESSEL2::clbkFocusChanged(bool, OBJHANDLE, OBJHANDLE) {}
void VESSEL2::clbkPreStep(double, double, double) {}
void VESSEL2::clbkPostStep(double, double, double) {}
bool VESSEL2::clbkPlaybackEvent(double, double, const char*, const char*) {
    return false;
}
void VESSEL2::clbkVisualCreated(VISHANDLE, int) {}
void VESSEL2::clbkVisualDestroyed(VISHANDLE, int) {}
// The standard HUD of this simulator draws no text of its own.
void VESSEL2::clbkDrawHUD(int, const HUDPAINTSPEC*, HDC) {}
void VESSEL2::clbkRCSMode(int) {}
void VESSEL2::clbkADCtrlMode(DWORD) {}
void VESSEL2::clbkHUDMode(int) {}
void VESSEL2::clbkMFDMode(int, int) {}
void VESSEL2::clbkNavMode(int, bool) {}
void VESSEL2::clbkDockEvent(int, OBJHANDLE) {}
void VESSEL2::clbkAnimate(double) {}
// 0 reports the key as not consumed.
int VESSEL2::clbkConsumeDirectKey(char*) {
    return 0;
}
int VESSEL2::clbkConsumeBufferedKey(DWORD, bool, char*) {
    return 0;
}
// This and the panel and virtual cockpit loaders below return false, so a class has only the views
// it overrides.
bool VESSEL2::clbkLoadGenericCockpit() {
    return false;
}
bool VESSEL2::clbkLoadPanel(int) {
    return false;
}
bool VESSEL2::clbkPanelMouseEvent(int, int, int, int) {
    return false;
}
bool VESSEL2::clbkPanelRedrawEvent(int, int, SURFHANDLE) {
    return false;
}
bool VESSEL2::clbkLoadVC(int) {
    return false;
}
bool VESSEL2::clbkVCMouseEvent(int, int, VECTOR3&) {
    return false;
}
bool VESSEL2::clbkVCRedrawEvent(int, int, SURFHANDLE) {
    return false;
}
