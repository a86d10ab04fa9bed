// The simulator's definitions of the SDK's free functions.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "host/addon.h"
#include "host/sdk.h"
#include "sim/core/text.h"
#include "sim/formats/scenario_io.h"
#include "sim/formats/warnings.h"
#include "sim/sdk/sdk.h"

using vek2sim::Vessel;
using vek2sim::World;

// --- Vessels and objects ---------------------------------------------------------------------

VESSEL* oapiGetVesselInterface(OBJHANDLE hVessel) {
    Vessel* v = vek2sim::vessel_of(hVessel);
    return v ? v->iface : nullptr;
}

OBJHANDLE oapiGetObjectByName(const char* name) {
    World* w = World::current();
    if (!w || !name) return nullptr;
    if (Vessel* v = w->find(std::string(name))) return v->handle;
    const vek2sim::Body* b = w->bodies().named(name);
    return b ? b->handle : nullptr;
}

void oapiGetObjectName(OBJHANDLE hObj, char* name, int n) {
    if (!name || n <= 0) return;
    name[0] = '\0';
    World* w = World::current();
    if (!w) return;
    const std::string* text = nullptr;
    if (Vessel* v = w->find(hObj)) {
        text = &v->name;
    } else if (const vek2sim::Body* b = w->bodies().of(hObj)) {
        text = &b->name;
    }
    if (text) {
        // Cut to the buffer, as the name is copied for every vessel the sound add-on looks at.
        const size_t length = std::min(text->size(), static_cast<size_t>(n) - 1);
        std::memcpy(name, text->data(), length);
        name[length] = '\0';
    }
}

DWORD oapiGetVesselCount() {
    World* w = World::current();
    return w ? static_cast<DWORD>(w->vessels().size()) : 0;
}

OBJHANDLE oapiGetVesselByIndex(int index) {
    World* w = World::current();
    if (!w || index < 0 || static_cast<size_t>(index) >= w->vessels().size()) return nullptr;
    return w->vessels()[static_cast<size_t>(index)]->handle;
}

OBJHANDLE oapiCreateVessel(const char* name, const char* classname, const VESSELSTATUS& status) {
    World* w = World::current();
    if (!w || !name || !classname) return nullptr;
    vek2sim::Error error;
    Vessel* v = w->create_vessel(name, classname, error);
    if (!v) {
        vek2sim::warn(vek2sim::format("vek2sim: warning: vessel \"%s\" not created: %s", name,
                                      error.text().c_str()));
        return nullptr;
    }
    // A vessel made while the simulation runs has no scenario block: it gets its state here.
    // Between steps a vessel that deletes itself in one of these callbacks is gone at once, so
    // each one is reached again through its handle.
    const OBJHANDLE handle = v->handle;
    w->events().record(v->name, "clbkSetStateEx");
    {
        World::Calling calling(*w, v);
        v->iface->clbkSetStateEx(&status);
    }
    if ((v = w->find(handle)) != nullptr) post_creation(*w, *v);
    return handle;
}

bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE /*hAlternativeCameraTarget*/) {
    World* w = World::current();
    Vessel* v = w ? w->find(hVessel) : nullptr;
    return v && w->delete_vessel(*v);
}

OBJHANDLE oapiSetFocusObject(OBJHANDLE hVessel) {
    World* w = World::current();
    if (!w) return nullptr;
    Vessel* old = w->focus();
    Vessel* v = w->find(hVessel);
    if (v) w->set_focus(v);
    return old ? old->handle : nullptr;
}

OBJHANDLE oapiGetFocusObject() {
    World* w = World::current();
    return w && w->focus() ? w->focus()->handle : nullptr;
}

// --- Scenario files --------------------------------------------------------------------------

bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line) {
    auto* file = reinterpret_cast<vek2sim::FileObject*>(scn);
    if (!file || file->kind != vek2sim::FileObject::SCENARIO_IN) return false;
    line = static_cast<vek2sim::ScenarioReader*>(file)->next();
    return line != nullptr;
}

void oapiWriteScenario_string(FILEHANDLE scn, const char* item, const char* string) {
    auto* file = reinterpret_cast<vek2sim::FileObject*>(scn);
    if (!file || file->kind != vek2sim::FileObject::SCENARIO_OUT || !item) return;
    static_cast<vek2sim::ScenarioWriter*>(file)->write_own(item, string);
}

// --- Dialogs -------------------------------------------------------------------------------

void oapiOpenInputBox(const char* title, InputBoxCallback Clbk, const char* buf, int vislen,
                      void* usrdata) {
    World* w = World::current();
    if (!w) return;
    // One box at a time: a box that is open gives way to the new one. It belongs to the vessel
    // whose callback opens it (the focus vessel when none runs), and the log says so.
    Vessel* opener = w->calling_vessel() ? w->calling_vessel() : w->focus();
    w->display().open_box(title, Clbk, buf, vislen, usrdata, opener,
                          opener ? opener->name : std::string());
    const vek2sim::InputBox& box = w->display().input_box;
    w->log().event(w->time().simt, "inputbox",
                   box.vessel.empty() ? box.title : box.vessel + " " + box.title);
}

// --- Time ------------------------------------------------------------------------------------

double oapiGetSimTime() {
    World* w = World::current();
    return w ? w->time().simt : 0.0;
}

double oapiGetSimStep() {
    World* w = World::current();
    return w ? w->time().simdt : 0.0;
}

double oapiGetSysTime() {
    World* w = World::current();
    return w ? w->time().systime : 0.0;
}

double oapiRand() {
    World* w = World::current();
    return w ? w->rand() : 0.0;
}

// --- Messages and drawing --------------------------------------------------------------------

char* oapiDebugString() {
    static char detached[256];  // only used when no world exists
    World* w = World::current();
    return w ? w->display().debug : detached;
}

BOOL TextOut(HDC hDC, int x, int y, const char* str, int len) {
    World* w = World::current();
    if (!w) return 0;
    // The HUD text that the flight log shows has no position; the event log keeps where it went.
    if (w->events().enabled() && str && len >= 0)
        w->events().record("", "TextOut", vek2sim::format("%d, %d, %.*s", x, y, len, str));
    return w->display().text_out(hDC, str, len) ? 1 : 0;
}

// --- Module support --------------------------------------------------------------------------

int Date2Int(const char* date) {
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!date) return 0;
    char month[4] = {};
    int day = 0, year = 0, used = 0;
    if (std::sscanf(date, "%3s %d %d%n", month, &day, &year, &used) != 3) return 0;
    for (int m = 0; m < 12; ++m) {
        if (std::strcmp(month, MONTHS[m]) == 0) {
            if (day < 1 || day > 31 || year < 1 || year > 9999) return 0;
            return year * 10000 + (m + 1) * 100 + day;
        }
    }
    return 0;
}

namespace {
HINSTANCE g_last_init_lib = nullptr;
}

HINSTANCE vek2sim::last_init_lib() {
    return g_last_init_lib;
}

void InitLib(HINSTANCE hModule) {
    g_last_init_lib = hModule;
    if (World* w = World::current()) w->events().record("", "InitLib");
}

// --- Add-on support --------------------------------------------------------------------------

extern "C" void vek2simLogEvent(OBJHANDLE vessel, const char* event, const char* text) {
    World* w = World::current();
    if (!w || !event || !w->log().wanted()) return;
    std::string args;
    if (Vessel* v = w->find(vessel)) args = v->name;
    if (text && *text) {
        if (!args.empty()) args += ' ';
        args += text;
    }
    w->log().event(w->time().simt, event, args);
}

extern "C" unsigned long long vek2simVesselStamp() {
    // Both counts only grow, so their sum moves on whenever either does.
    static std::atomic<const World*> seen{nullptr};
    static std::atomic<unsigned long long> switches{0};
    const World* now = World::current();
    if (seen.exchange(now, std::memory_order_relaxed) != now)
        switches.fetch_add(1, std::memory_order_relaxed);
    return vek2sim::VesselRegistry::taken_so_far() + switches.load(std::memory_order_relaxed);
}

extern "C" int vek2simLogWanted() {
    World* w = World::current();
    return w != nullptr && w->log().wanted() ? 1 : 0;
}
