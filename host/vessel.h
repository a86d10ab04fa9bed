// VESSEL, the simulator's interface to one vessel, and VESSEL2, the callback table that a vessel
// module overrides. VESSEL's operations are not virtual: the simulator defines them and a module
// binds to them at load time. VESSEL2's callbacks keep their slot order; a module relies on it.
#pragma once

#include "host/types.h"

/// The simulator's interface to one vessel. A module's vessel class derives from VESSEL2.
class OAPIFUNC VESSEL {
public:
    /// Binds the interface to the simulator's vessel `hVessel`; `fmodel` is the flight model
    /// number (0 simple, 1 realistic) that the simulator passed to ovcInit.
    VESSEL(OBJHANDLE hVessel, int fmodel = 1);

    // --- Set-up and aerodynamics -------------------------------------------------------------
    /// Mean radius of the vessel, metres.
    void SetSize(double size) const;
    /// Mass without propellant, kg.
    void SetEmptyMass(double m) const;
    /// Principal moments of inertia per unit mass, m^2.
    void SetPMI(const VECTOR3& pmi) const;
    /// Drag coefficients: forward (+z), backward (-z), lateral (x), vertical (y).
    void SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const;
    /// Cross sections projected on the yz, xz and xy planes, m^2.
    void SetCrossSections(const VECTOR3& cs) const;
    /// Surface friction coefficients while landed: longitudinal, lateral.
    void SetSurfaceFrictionCoeff(double mu_lng, double mu_lat) const;
    /// Rotational drag coefficients about x, y, z.
    void SetRotDrag(const VECTOR3& rd) const;
    /// Wing aspect ratio (span^2 / area) for the simple flight model.
    void SetWingAspect(double aspect) const;
    /// Wing efficiency factor for the simple flight model.
    void SetWingEffectiveness(double eff) const;
    /// The three points that touch the ground when the vessel is landed, vessel frame, metres.
    void SetTouchdownPoints(const VECTOR3& pt1, const VECTOR3& pt2, const VECTOR3& pt3) const;
    /// Cockpit camera position, vessel frame, metres.
    void SetCameraOffset(const VECTOR3& co) const;
    /// Switches the vessel's transponder on or off.
    void EnableTransponder(bool enable) const;
    /// Adds an airfoil: lift in the plane `align`, acting at `ref`, coefficients from `cf` (called
    /// with `context`), chord `c` (m), wing area `S` (m^2), aspect ratio `A`.
    AIRFOILHANDLE CreateAirfoil3(AIRFOIL_ORIENTATION align, const VECTOR3& ref,
                                 AirfoilCoeffFuncEx cf, void* context, double c, double S,
                                 double A) const;
    /// Adds a control surface of `area` (m^2) and lift coefficient change `dCl` at `ref`, acting
    /// about `axis`; `anim` is the animation that follows it, or (UINT)-1 for none.
    CTRLSURFHANDLE CreateControlSurface(AIRCTRL_TYPE type, double area, double dCl,
                                        const VECTOR3& ref, int axis = AIRCTRL_AXIS_AUTO,
                                        UINT anim = static_cast<UINT>(-1)) const;

    // --- Propellant, thrusters, exhaust ------------------------------------------------------
    /// Adds a tank of `maxmass` kg holding `mass` kg (-1: full), with fuel efficiency `efficiency`.
    PROPELLANT_HANDLE CreatePropellantResource(double maxmass, double mass = -1.0,
                                               double efficiency = 1.0) const;
    /// Adds a thruster at `pos` pushing the vessel along `dir` with at most `maxth0` N in vacuum,
    /// fed from `hp`; `isp0` is the vacuum specific impulse (m/s), `isp_ref` the one at
    /// reference pressure `p_ref` (Pa), 0 for the same as in vacuum.
    THRUSTER_HANDLE CreateThruster(const VECTOR3& pos, const VECTOR3& dir, double maxth0,
                                   PROPELLANT_HANDLE hp = nullptr, double isp0 = 0.0,
                                   double isp_ref = 0.0, double p_ref = 101.4e3) const;
    /// Groups `nth` thrusters under `type`; the group's level sets all of theirs.
    THGROUP_HANDLE CreateThrusterGroup(THRUSTER_HANDLE* th, int nth, THGROUP_TYPE type) const;
    /// Adds a particle stream at `pos` (vessel frame) that follows thruster `th`'s level;
    /// every call adds one more stream. `pss` null gives the simulator's default look.
    PSTREAM_HANDLE AddExhaustStream(THRUSTER_HANDLE th, const VECTOR3& pos,
                                    PARTICLESTREAMSPEC* pss = nullptr) const;
    /// A thruster's current level, 0 to 1.
    double GetThrusterLevel(THRUSTER_HANDLE th) const;
    /// Sets a thruster's level; the simulator keeps it within 0 to 1.
    void SetThrusterLevel(THRUSTER_HANDLE th, double level) const;
    /// Sets the level of every thruster of the group of type `thgt`, kept within 0 to 1.
    void SetThrusterGroupLevel(THGROUP_TYPE thgt, double level) const;
    /// Sets a thruster's vacuum maximum thrust, N; 0 makes it give no thrust.
    void SetThrusterMax0(THRUSTER_HANDLE th, double maxth0) const;

    // --- Meshes ------------------------------------------------------------------------------
    /// Adds a mesh that oapiLoadMeshGlobal loaded, offset by `ofs` (null: none); returns its
    /// index: 0, 1, 2, ... in call order.
    UINT AddMesh(MESHHANDLE hMesh, const VECTOR3* ofs = nullptr) const;
    /// Sets when mesh `idx` is shown (MESHVIS_*); false for an unknown index.
    bool SetMeshVisibilityMode(UINT idx, UINT mode) const;

    // --- Animations --------------------------------------------------------------------------
    /// Creates an animation at `initial_state` (0 to 1) and returns its id.
    UINT CreateAnimation(double initial_state) const;
    /// Adds a component that applies `trans` over states `state0` to `state1` of animation
    /// `anim`, carried along by `parent` (null: none). The simulator keeps `trans` and reads it
    /// whenever it applies the animation, so it must outlive the vessel's use of it.
    ANIMATIONCOMPONENT_HANDLE AddAnimationComponent(
        UINT anim, double state0, double state1, MGROUP_TRANSFORM* trans,
        ANIMATIONCOMPONENT_HANDLE parent = nullptr) const;
    /// Sets animation `anim` to `state` (0 rest to 1 fully moved); false for an unknown id.
    bool SetAnimation(UINT anim, double state) const;

    // --- Flight state ------------------------------------------------------------------------
    /// The vessel's current state: relative to its body in global axes; a landed vessel has no
    /// velocity or turn and gives longitude, latitude and heading (radians) in vdata[0].
    void GetStatus(VESSELSTATUS& status) const;
    /// Rotation from the vessel frame to the global frame.
    void GetRotationMatrix(MATRIX3& R) const;
    /// Sets the rotation from the vessel frame to the global frame; a landed vessel stays
    /// upright and takes the heading of R's forward axis.
    void SetRotationMatrix(const MATRIX3& R) const;
    /// Angular velocity about the vessel's axes, rad/s (0 while landed).
    void GetAngularVel(VECTOR3& avel) const;
    /// Rotates a direction from the vessel frame into the global frame.
    void GlobalRot(const VECTOR3& rloc, VECTOR3& rglob) const;
    /// A point of the vessel frame as a position relative to the reference body, global axes.
    void Local2Rel(const VECTOR3& local, VECTOR3& rel) const;
    /// A point in global coordinates as a point of the vessel frame.
    void Global2Local(const VECTOR3& glob, VECTOR3& local) const;

    // --- Attachments and docking -------------------------------------------------------------
    /// Adds an attachment point, for a parent (`toparent`) or for children, with id `id` (kept
    /// as given); the handle stays valid for the vessel's life.
    ATTACHMENTHANDLE CreateAttachment(bool toparent, const VECTOR3& pos, const VECTOR3& dir,
                                      const VECTOR3& rot, const char* id, bool loose = false) const;
    /// Rewrites an attachment point's three vectors; false for a handle that is not one of this
    /// vessel's.
    bool SetAttachmentParams(ATTACHMENTHANDLE attachment, const VECTOR3& pos, const VECTOR3& dir,
                             const VECTOR3& rot) const;
    /// Reads an attachment point's three vectors; zeros for a handle that is not one of this
    /// vessel's.
    void GetAttachmentParams(ATTACHMENTHANDLE attachment, VECTOR3& pos, VECTOR3& dir,
                             VECTOR3& rot) const;
    /// The i-th attachment point for a parent or for children, or null.
    ATTACHMENTHANDLE GetAttachmentHandle(bool toparent, DWORD i) const;
    /// An attachment point's id text; empty for a handle that is not one of this vessel's.
    const char* GetAttachmentId(ATTACHMENTHANDLE attachment) const;
    /// Number of attachment points for a parent or for children.
    DWORD AttachmentCount(bool toparent) const;
    /// Number of docking ports.
    UINT DockCount() const;
    /// Docking port `n` (0 to DockCount() - 1), or null.
    DOCKHANDLE GetDockHandle(UINT n) const;
    /// The vessel docked at `dock`, or null.
    OBJHANDLE GetDockStatus(DOCKHANDLE dock) const;

    // --- Identity ------------------------------------------------------------------------------
    /// The simulator's handle of this vessel.
    OBJHANDLE GetHandle() const;
    /// The vessel's name.
    const char* GetName() const;
    /// The vessel's class name.
    const char* GetClassName() const;

    // --- Scenario ------------------------------------------------------------------------------
    /// Reads a scenario line that the module did not take: the simulator's own lines set
    /// position, velocity, attitude and propellant in `status`; other keys are passed over.
    void ParseScenarioLineEx(char* line, void* status) const;
    /// Writes the simulator's own scenario lines for this vessel.
    void SaveDefaultState(FILEHANDLE scn) const;

private:
    OBJHANDLE handle_;  // the simulator's handle of the vessel
    void* host_;        // the simulator's record of the vessel, found once at construction
    int flight_model_;
};

/// The callback table of a vessel: the simulator calls these at fixed points. Every callback has a
/// base behaviour (most do nothing); a module's class overrides the ones it needs.
class OAPIFUNC VESSEL2 : public VESSEL {
public:
    VESSEL2(OBJHANDLE hVessel, int fmodel = 1);

    /// Slot 0: class set-up, once, before any scenario state; `cfg` is the class configuration.
    virtual void clbkSetClassCaps(FILEHANDLE cfg);
    /// Slot 1: write the vessel's scenario block; the base writes the simulator's own lines.
    virtual void clbkSaveState(FILEHANDLE scn);
    /// Slot 2: read the vessel's scenario block; the base hands every line to
    /// ParseScenarioLineEx.
    virtual void clbkLoadStateEx(FILEHANDLE scn, void* status);
    /// Slot 3: set the state of a vessel created while the simulation runs; the base applies it.
    virtual void clbkSetStateEx(const void* status);
    /// Slot 4: the vessel and its scenario state exist; the simulation is about to run.
    virtual void clbkPostCreation();
    /// Slot 5: the input focus moved to or from this vessel.
    virtual void clbkFocusChanged(bool getfocus, OBJHANDLE hNewVessel, OBJHANDLE hOldVessel);
    /// Slot 6: before a time step; times in seconds, `mjd` the modified Julian date.
    virtual void clbkPreStep(double simt, double simdt, double mjd);
    /// Slot 7: after a time step of `simdt` seconds; `simt` is the simulation time.
    virtual void clbkPostStep(double simt, double simdt, double mjd);
    /// Slot 8: a recorded event is played back; true when it was handled.
    virtual bool clbkPlaybackEvent(double simt, double event_t, const char* event_type,
                                   const char* event);
    /// Slot 9: a visual of the vessel was created.
    virtual void clbkVisualCreated(VISHANDLE vis, int refcount);
    /// Slot 10: a visual of the vessel is being destroyed.
    virtual void clbkVisualDestroyed(VISHANDLE vis, int refcount);
    /// Slot 11: draw on the HUD of the focus vessel; the base draws the standard HUD.
    virtual void clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, HDC hDC);
    /// Slot 12: the attitude control mode changed.
    virtual void clbkRCSMode(int mode);
    /// Slot 13: the aerodynamic control mode changed.
    virtual void clbkADCtrlMode(DWORD mode);
    /// Slot 14: the HUD mode changed.
    virtual void clbkHUDMode(int mode);
    /// Slot 15: a multi-function display changed mode.
    virtual void clbkMFDMode(int mfd, int mode);
    /// Slot 16: a navigation mode was switched on or off.
    virtual void clbkNavMode(int mode, bool active);
    /// Slot 17: docking port `dock` was docked to `mate` (null: undocked).
    virtual void clbkDockEvent(int dock, OBJHANDLE mate);
    /// Slot 18: the vessel's animations may be advanced to `simt`.
    virtual void clbkAnimate(double simt);
    /// Slot 19: the keyboard state of this frame; 1 when the vessel took it.
    virtual int clbkConsumeDirectKey(char* kstate);
    /// Slot 20: a buffered key event; 1 when the vessel consumed it, 0 to leave it to the
    /// simulator. `kstate` is the 256-entry key-state table.
    virtual int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate);
    /// Slot 21: the generic cockpit view is about to show; true when the vessel supports it.
    virtual bool clbkLoadGenericCockpit();
    /// Slot 22: instrument panel `id` is to be shown; true when the vessel has it.
    virtual bool clbkLoadPanel(int id);
    /// Slot 23: a mouse event on panel area `id`.
    virtual bool clbkPanelMouseEvent(int id, int event, int mx, int my);
    /// Slot 24: panel area `id` is to be redrawn.
    virtual bool clbkPanelRedrawEvent(int id, int event, SURFHANDLE surf);
    /// Slot 25: virtual cockpit `id` is to be shown; true when the vessel has it.
    virtual bool clbkLoadVC(int id);
    /// Slot 26: a mouse event on virtual cockpit area `id` at point `p`.
    virtual bool clbkVCMouseEvent(int id, int event, VECTOR3& p);
    /// Slot 27: virtual cockpit area `id` is to be redrawn.
    virtual bool clbkVCRedrawEvent(int id, int event, SURFHANDLE surf);
};
