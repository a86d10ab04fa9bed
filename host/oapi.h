// The simulator's free functions: vessels, meshes, scenario files, dialogs, time and messages.
#pragma once

#include "host/types.h"

// --- Aerodynamics ----------------------------------------------------------------------------
/// Induced drag coefficient of a wing with lift coefficient `cl`, aspect ratio `A` and span
/// efficiency `e`.
OAPIFUNC double oapiGetInducedDrag(double cl, double A, double e);
/// Wave drag coefficient at Mach `M`: 0 below `M1`, rising to `cmax` at `M2`, held to `M3`,
/// falling beyond.
OAPIFUNC double oapiGetWaveDrag(double M, double M1, double M2, double M3, double cmax);

// --- Meshes and textures -----------------------------------------------------------------------
/// Loads a mesh by name (from the simulator's meshes folder) once for all vessels; null when it
/// cannot be found.
OAPIFUNC MESHHANDLE oapiLoadMeshGlobal(const char* fname);
/// Registers an exhaust texture by name and returns its handle, null when it cannot be found.
OAPIFUNC SURFHANDLE oapiRegisterExhaustTexture(const char* name);

// --- Vessels and objects -----------------------------------------------------------------------
/// The vessel interface (the module's object) of a vessel, or null.
OAPIFUNC VESSEL* oapiGetVesselInterface(OBJHANDLE hVessel);
/// The object of that name, or null when the name is free.
OAPIFUNC OBJHANDLE oapiGetObjectByName(const char* name);
/// Copies an object's name into `name`, at most `n` - 1 characters and a terminator.
OAPIFUNC void oapiGetObjectName(OBJHANDLE hObj, char* name, int n);
/// Number of vessels in the simulation.
OAPIFUNC DWORD oapiGetVesselCount();
/// The vessel at `index` (0 to count - 1, creation order), or null.
OAPIFUNC OBJHANDLE oapiGetVesselByIndex(int index);
/// Creates a vessel of class `classname` in state `status`; null when the name is taken or the
/// class cannot be made.
OAPIFUNC OBJHANDLE oapiCreateVessel(const char* name, const char* classname,
                                    const VESSELSTATUS& status);
/// Deletes a vessel: it is gone from the simulation at once, its object goes at the end of the
/// current step; true when it existed.
OAPIFUNC bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE hAlternativeCameraTarget = nullptr);
/// Gives the input focus to a vessel; returns the vessel that had it.
OAPIFUNC OBJHANDLE oapiSetFocusObject(OBJHANDLE hVessel);
/// The vessel that has the input focus, or null.
OAPIFUNC OBJHANDLE oapiGetFocusObject();
/// A vessel's empty mass, kg.
OAPIFUNC double oapiGetEmptyMass(OBJHANDLE hVessel);
/// Sets a vessel's empty mass, kg.
OAPIFUNC void oapiSetEmptyMass(OBJHANDLE hVessel, double mass);
/// An object's position in the global frame, metres: a body's fixed position, or a vessel's
/// body's position plus the vessel's position relative to it; (0, 0, 0) for no object.
OAPIFUNC void oapiGetGlobalPos(OBJHANDLE hObj, VECTOR3* pos);

// --- Scenario files ----------------------------------------------------------------------------
/// The next line of the vessel's scenario block, trimmed; false at the end of the block.
OAPIFUNC bool oapiReadScenario_nextline(FILEHANDLE scn, char*& line);
/// Writes the line "ITEM VALUE" into the vessel's scenario block.
OAPIFUNC void oapiWriteScenario_string(FILEHANDLE scn, const char* item, const char* string);

// --- Dialogs -----------------------------------------------------------------------------------
// One box is open at a time (a new one takes the place of an open one); it stays open until the
// callback accepts a text or the user closes it, and closes when its vessel is deleted.

/// Opens a one-line input box titled `title`; `Clbk` gets the confirmed text and `usrdata`.
/// `buf` is the initial text (null: empty), `vislen` the visible width in characters.
OAPIFUNC void oapiOpenInputBox(const char* title, InputBoxCallback Clbk, const char* buf = nullptr,
                               int vislen = 20, void* usrdata = nullptr);

// --- Time --------------------------------------------------------------------------------------
/// Simulation time since the start of the run, seconds.
OAPIFUNC double oapiGetSimTime();
/// Length of the last time step, seconds of simulation time.
OAPIFUNC double oapiGetSimStep();
/// System time since the start of the run, seconds. The headless simulator has no real-time
/// pacing, so system time is the time the run would take at normal speed.
OAPIFUNC double oapiGetSysTime();
/// A pseudo-random number from 0 to 1.
OAPIFUNC double oapiRand();

// --- Messages and drawing ----------------------------------------------------------------------
/// The debug line: a 256-character buffer that the simulator shows at the bottom of the screen.
OAPIFUNC char* oapiDebugString();
/// Draws `len` characters of `str` at pixel (x, y) on the device context.
OAPIFUNC BOOL TextOut(HDC hDC, int x, int y, const char* str, int len);

// --- Module support ----------------------------------------------------------------------------
/// A date written "Mmm dd yyyy" (as the compiler's __DATE__) as the number yyyymmdd; 0 when the
/// text is not such a date.
OAPIFUNC int Date2Int(const char* date);
/// A module hands its instance handle to the simulator when it is attached to the process.
OAPIFUNC void InitLib(HINSTANCE hModule);
