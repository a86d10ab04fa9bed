// The host SDK's basic types: vectors, matrices, handles and the records a vessel module hands to
// the simulator. Names keep the form a plug-in for this simulator expects, so they stay global.
#pragma once

#include <cstdint>

// The host library defines and exports the SDK; every module and program that uses it imports
// it (on Windows through the host library's import library). CMake defines VEK2_HOST_EXPORTS while
// it builds the host library.
#if defined(_WIN32)
#if defined(VEK2_HOST_EXPORTS)
#define OAPIFUNC __declspec(dllexport)
#else
#define OAPIFUNC __declspec(dllimport)
#endif
#define DLLCLBK extern "C" __declspec(dllexport)
#else
#define OAPIFUNC __attribute__((visibility("default")))
#define DLLCLBK extern "C" __attribute__((visibility("default")))
#endif

// Marks a function that formats like printf, checked against the C library the build uses (on
// Windows MinGW's C99 printf, which knows %zu).
#if defined(__MINGW32__)
#include <cstdio>  // MinGW's headers name its printf's format (__MINGW_PRINTF_FORMAT)
#define VEK2_PRINTF_LIKE(fmt, args) __attribute__((format(__MINGW_PRINTF_FORMAT, fmt, args)))
#else
#define VEK2_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

using UINT = unsigned int;
using DWORD = std::uint32_t;
using BOOL = int;

/// Three-component double vector; positions in metres, vessel frame left-handed (x right, y up,
/// z forward) unless a function says otherwise.
union VECTOR3 {
    double data[3];
    struct {
        double x, y, z;
    };
};

/// 3 x 3 double matrix, row-major: m11 m12 m13 is the first row.
union MATRIX3 {
    double data[9];
    struct {
        double m11, m12, m13, m21, m22, m23, m31, m32, m33;
    };
};

/// Builds a vector from its three components; usable in constant tables.
constexpr VECTOR3 _V(double x, double y, double z) {
    return VECTOR3{{x, y, z}};
}

/// Builds a matrix from its nine elements, row by row.
inline MATRIX3 _M(double m11, double m12, double m13, double m21, double m22, double m23,
                  double m31, double m32, double m33) {
    MATRIX3 m;
    m.m11 = m11, m.m12 = m12, m.m13 = m13;
    m.m21 = m21, m.m22 = m22, m.m23 = m23;
    m.m31 = m31, m.m32 = m32, m.m33 = m33;
    return m;
}

// Opaque handles: the simulator owns what they name and hands them back to the module.
using OBJHANDLE = struct HOBJ_t*;                  ///< an object of the simulation (vessel or body)
using THRUSTER_HANDLE = struct HTHR_t*;            ///< a thruster of a vessel
using THGROUP_HANDLE = struct HTHG_t*;             ///< a thruster group of a vessel
using PROPELLANT_HANDLE = struct HPRP_t*;          ///< a propellant resource (tank) of a vessel
using AIRFOILHANDLE = struct HAFL_t*;              ///< an airfoil of a vessel
using CTRLSURFHANDLE = struct HCSF_t*;             ///< a control surface of a vessel
using ATTACHMENTHANDLE = struct HATT_t*;           ///< an attachment point of a vessel
using DOCKHANDLE = struct HDCK_t*;                 ///< a docking port of a vessel
using ANIMATIONCOMPONENT_HANDLE = struct HANC_t*;  ///< a component of an animation
using MESHHANDLE = struct HMSH_t*;                 ///< a mesh loaded by the simulator
using PSTREAM_HANDLE = struct HPST_t*;             ///< a particle stream of a vessel
using SURFHANDLE = struct HSRF_t*;                 ///< a texture or drawing surface
using VISHANDLE = struct HVIS_t*;                  ///< a visual of a vessel
using FILEHANDLE = struct HFIL_t*;                 ///< an open scenario or configuration file
using HINSTANCE = struct HINS_t*;                  ///< a loaded module
using HDC = struct HDC_t*;                         ///< a device context that text can be drawn on

/// Thruster group types; the attitude groups follow the main, retro and hover groups.
enum THGROUP_TYPE {
    THGROUP_MAIN = 0,
    THGROUP_RETRO = 1,
    THGROUP_HOVER = 2,
    THGROUP_ATT_PITCHUP = 3,
    THGROUP_ATT_PITCHDOWN = 4,
    THGROUP_ATT_YAWLEFT = 5,
    THGROUP_ATT_YAWRIGHT = 6,
    THGROUP_ATT_BANKLEFT = 7,
    THGROUP_ATT_BANKRIGHT = 8,
    THGROUP_ATT_RIGHT = 9,
    THGROUP_ATT_LEFT = 10,
    THGROUP_ATT_UP = 11,
    THGROUP_ATT_DOWN = 12,
    THGROUP_ATT_FORWARD = 13,
    THGROUP_ATT_BACK = 14,
    THGROUP_USER = 0x40,
};

/// The plane in which an airfoil produces lift.
enum AIRFOIL_ORIENTATION { LIFT_VERTICAL = 0, LIFT_HORIZONTAL = 1 };

/// What a control surface does.
enum AIRCTRL_TYPE {
    AIRCTRL_ELEVATOR = 0,
    AIRCTRL_RUDDER = 1,
    AIRCTRL_AILERON = 2,
    AIRCTRL_FLAP = 3,
    AIRCTRL_ELEVATORTRIM = 4,
    AIRCTRL_RUDDERTRIM = 5,
};

/// The axis about which a control surface's lift acts.
constexpr int AIRCTRL_AXIS_AUTO = 0;
constexpr int AIRCTRL_AXIS_YPOS = 1;
constexpr int AIRCTRL_AXIS_YNEG = 2;
constexpr int AIRCTRL_AXIS_XPOS = 3;
constexpr int AIRCTRL_AXIS_XNEG = 4;

/// Mesh visibility modes for SetMeshVisibilityMode.
constexpr UINT MESHVIS_NEVER = 0;
constexpr UINT MESHVIS_EXTERNAL = 1;
constexpr UINT MESHVIS_COCKPIT = 2;
constexpr UINT MESHVIS_ALWAYS = 3;

/// A vessel's state as the simulator reports and accepts it (GetStatus, oapiCreateVessel).
struct VESSELSTATUS {
    VECTOR3 rpos;       ///< position relative to rbody, metres, global orientation
    VECTOR3 rvel;       ///< velocity relative to rbody, m/s, global orientation
    VECTOR3 vrot;       ///< angular velocity, rad/s, vessel frame
    VECTOR3 arot;       ///< orientation as Euler angles about x, y, z, radians
    double fuel;        ///< propellant level of the first tank, 0 empty to 1 full
    double eng_main;    ///< main engine level, -1 (full retro) to 1 (full main)
    double eng_hovr;    ///< hover engine level, 0 to 1
    OBJHANDLE rbody;    ///< the body that positions and velocities are relative to
    OBJHANDLE base;     ///< surface base when landed, or null
    int port;           ///< landing pad or docking port, -1 for none
    int status;         ///< 0 free flight, 1 landed
    VECTOR3 vdata[10];  ///< vdata[0] when landed: longitude, latitude (radians), heading (radians)
    double fdata[10];   ///< reserved
    DWORD flag[10];     ///< reserved
};

/// What a particle stream (an exhaust plume) looks like.
struct PARTICLESTREAMSPEC {
    DWORD flags;                                     ///< reserved, 0
    double srcsize;                                  ///< particle size at creation, metres
    double srcrate;                                  ///< particles created per second
    double v0;                                       ///< emission velocity, m/s
    double srcspread;                                ///< velocity spread
    double lifetime;                                 ///< particle lifetime, seconds
    double growthrate;                               ///< growth rate of a particle, m/s
    double atmslowdown;                              ///< slow-down factor in an atmosphere
    enum LTYPE { EMISSIVE = 0, DIFFUSE = 1 } ltype;  ///< lighting
    enum LEVELMAP { LVL_FLAT = 0, LVL_LIN = 1, LVL_SQRT = 2, LVL_PLIN = 3, LVL_PSQRT = 4 } levelmap;
    double lmin, lmax;  ///< level range that the level map uses
    enum ATMSMAP { ATM_FLAT = 0, ATM_PLIN = 1, ATM_PLOG = 2 } atmsmap;
    double amin, amax;  ///< atmosphere range that the atmosphere map uses
    SURFHANDLE tex;     ///< particle texture, or null for the simulator's default
};

/// Base of the mesh group transforms that animations are built from.
struct MGROUP_TRANSFORM {
    enum TYPE { NULLTRANSFORM, ROTATE, TRANSLATE, SCALE };
    MGROUP_TRANSFORM() = default;
    MGROUP_TRANSFORM(UINT mesh_, UINT* grp_, UINT ngrp_) : mesh(mesh_), grp(grp_), ngrp(ngrp_) {}
    virtual ~MGROUP_TRANSFORM() = default;
    virtual TYPE Type() const { return NULLTRANSFORM; }
    UINT mesh = 0;        ///< mesh index in the vessel's mesh list
    UINT* grp = nullptr;  ///< group indices in that mesh, or null for the whole mesh
    UINT ngrp = 0;        ///< number of entries in grp
};

/// Rotation of mesh groups about an axis through a reference point.
struct MGROUP_ROTATE : MGROUP_TRANSFORM {
    MGROUP_ROTATE(UINT mesh_, UINT* grp_, UINT ngrp_, const VECTOR3& ref_, const VECTOR3& axis_,
                  float angle_)
        : MGROUP_TRANSFORM(mesh_, grp_, ngrp_), ref(ref_), axis(axis_), angle(angle_) {}
    TYPE Type() const override { return ROTATE; }
    VECTOR3 ref;   ///< a point on the axis, metres, vessel frame
    VECTOR3 axis;  ///< direction of the axis, as given (the simulator normalises it)
    float angle;   ///< rotation at the end of the component's state range, radians
};

/// Translation of mesh groups.
struct MGROUP_TRANSLATE : MGROUP_TRANSFORM {
    MGROUP_TRANSLATE(UINT mesh_, UINT* grp_, UINT ngrp_, const VECTOR3& shift_)
        : MGROUP_TRANSFORM(mesh_, grp_, ngrp_), shift(shift_) {}
    TYPE Type() const override { return TRANSLATE; }
    VECTOR3 shift;  ///< displacement at the end of the component's state range, metres
};

/// HUD modes passed to clbkDrawHUD.
constexpr int HUD_NONE = 0;
constexpr int HUD_ORBIT = 1;
constexpr int HUD_SURFACE = 2;
constexpr int HUD_DOCKING = 3;

/// The HUD surface that clbkDrawHUD draws on.
struct HUDPAINTSPEC {
    int W, H;        ///< width and height, pixels
    int CX, CY;      ///< centre, pixels
    double Scale;    ///< pixels per degree of view
    int Markersize;  ///< size of a marker, pixels
};

/// Extended airfoil coefficient function: flow angle (radians), Mach and Reynolds number in;
/// lift, moment and drag coefficients out.
class VESSEL;
using AirfoilCoeffFuncEx = void (*)(VESSEL* v, double aoa, double M, double Re, void* context,
                                    double* cl, double* cm, double* cd);

/// Input box callback: the box id, the text the user confirmed and the context given when the box
/// was opened; returns true when the text is accepted (the box closes).
using InputBoxCallback = bool (*)(void* id, char* str, void* usrdata);
