// The simulator's definitions of VESSEL's flight-state, attachment and docking operations and of
// oapiGetGlobalPos. Positions relative to a body are in global axes; the global frame puts each
// body at its fixed position (World's body table).
#include "host/sdk.h"
#include "sim/core/docking.h"
#include "sim/core/physics.h"
#include "sim/core/text.h"
#include "sim/core/vecmath.h"
#include "sim/sdk/sdk.h"

using vek2sim::Vessel;

namespace vek2sim {

// The level of a group is read from its first thruster alone. After set_group_level all members
// agree, but thrusters set singly may differ: with members at 0.5 and 0.2, in that order, this
// gives 0.5. A missing or empty group reads as 0.
double VesselDefinition::group_level(THGROUP_TYPE type) {
    const ThrusterGroup* g = group(type);
    if (!g || g->thrusters.empty()) return 0.0;
    return thruster_levels[static_cast<size_t>(g->thrusters.front())];
}

// A handle is the address of a record in this vessel's list, and it is only compared, not
// followed. So a null handle or one from another vessel gives null instead of a bad read. Handles
// stay good only while the records keep their addresses.
Attachment* VesselDefinition::attachment(ATTACHMENTHANDLE h) {
    for (Attachment& a : attachments)
        if (reinterpret_cast<ATTACHMENTHANDLE>(&a) == h) return &a;
    return nullptr;
}

// Matches by address, as attachment() does, on the handles that GetDockHandle gives out.
DockPort* VesselDefinition::dock(DOCKHANDLE h) {
    for (DockPort& d : docks)
        if (reinterpret_cast<DOCKHANDLE>(&d) == h) return &d;
    return nullptr;
}

}  // namespace vek2sim

// --- Flight state ------------------------------------------------------------------------------

void VESSEL::GetStatus(VESSELSTATUS& status) const {
    // The whole struct is reset first, so a caller without a vessel record still gets defined
    // values, and fields not filled in below don't keep what the caller had there.
    status = VESSELSTATUS{};
    status.port = -1;
    Vessel* v = vek2sim::host_record(host_);
    if (!v) return;
    status.rpos = vek2sim::relative_position(*v);
    status.rvel = vek2sim::relative_velocity(*v);
    status.vrot = vek2sim::angular_velocity(*v);
    status.arot = vek2sim::matrix_to_euler(vek2sim::global_rotation(*v));
    if (!v->def.propellants.empty()) {
        const vek2sim::Propellant& tank = v->def.propellants.front();
        // Fuel is a fraction of the first tank only: 50 left of 200 gives 0.25, whatever other
        // tanks hold. The test on max_mass keeps a tank of no capacity from causing a division by
        // zero.
        status.fuel = tank.max_mass > 0 ? tank.mass / tank.max_mass : 0.0;
    }
    // Main and retro share one signed figure: main at 0.25 and retro at 0.75 give -0.5, and equal
    // levels cancel to 0.
    status.eng_main = v->def.group_level(THGROUP_MAIN) - v->def.group_level(THGROUP_RETRO);
    status.eng_hovr = v->def.group_level(THGROUP_HOVER);
    status.rbody = v->body ? v->body->handle : nullptr;
    status.status = v->status;
    // Only a landed vessel has its surface place reported, in the order longitude, latitude,
    // heading; otherwise vdata keeps its reset value.
    if (v->status == vek2sim::LANDED) status.vdata[0] = _V(v->longitude, v->latitude, v->heading);
}

void VESSEL::GetRotationMatrix(MATRIX3& R) const {
    Vessel* v = vek2sim::host_record(host_);
    R = v ? vek2sim::global_rotation(*v) : vek2sim::identity_matrix();
}

void VESSEL::SetRotationMatrix(const MATRIX3& R) const {
    if (Vessel* v = vek2sim::host_record(host_)) vek2sim::set_rotation(*v, R);
}

void VESSEL::GetAngularVel(VECTOR3& avel) const {
    Vessel* v = vek2sim::host_record(host_);
    avel = v ? vek2sim::angular_velocity(*v) : _V(0, 0, 0);
}

// Turns a direction from the vessel's axes into global ones without adding any position; Local2Rel
// is the one for points.
void VESSEL::GlobalRot(const VECTOR3& rloc, VECTOR3& rglob) const {
    Vessel* v = vek2sim::host_record(host_);
    rglob = v ? vek2sim::mul(vek2sim::global_rotation(*v), rloc) : rloc;
}

void VESSEL::Local2Rel(const VECTOR3& local, VECTOR3& rel) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) {
        rel = local;
        return;
    }
    // The point is turned into global axes before the vessel's position is added, as that position
    // is already in those axes. Unrotated at (100, 0, 0), local (0, 0, 5) becomes (100, 0, 5). The
    // result is relative to the body, so Global2Local undoes it only once the body's own position
    // is added.
    rel = vek2sim::add(vek2sim::relative_position(*v),
                       vek2sim::mul(vek2sim::global_rotation(*v), local));
}

// Takes off the vessel's global position first and rotates afterwards, the reverse of the order in
// Local2Rel.
void VESSEL::Global2Local(const VECTOR3& glob, VECTOR3& local) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) {
        local = glob;
        return;
    }
    // The rotation is orthonormal: its transpose turns global axes into the vessel's.
    local = vek2sim::mul(vek2sim::transpose(vek2sim::global_rotation(*v)),
                         vek2sim::sub(glob, vek2sim::global_position(*v)));
}

// A handle that is neither a vessel nor a body gives the zero vector, which the caller can't tell
// from an object at the origin. Vessels are looked up before bodies.
void oapiGetGlobalPos(OBJHANDLE hObj, VECTOR3* pos) {
    if (!pos) return;
    *pos = _V(0, 0, 0);
    vek2sim::World* w = vek2sim::World::current();
    if (!w) return;
    if (Vessel* v = w->find(hObj)) {
        *pos = vek2sim::global_position(*v);
    } else if (const vek2sim::Body* b = w->bodies().of(hObj)) {
        *pos = b->pos;
    }
}

// --- Attachments -------------------------------------------------------------------------------

ATTACHMENTHANDLE VESSEL::CreateAttachment(bool toparent, const VECTOR3& pos, const VECTOR3& dir,
                                          const VECTOR3& rot, const char* id, bool loose) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) return nullptr;
    // A null id is kept as empty text, because a std::string must not be built from a null
    // pointer.
    v->def.attachments.push_back({toparent, pos, dir, rot, id ? id : "", loose});
    const vek2sim::Attachment& a = v->def.attachments.back();
    // The argument text is put together only when the log is on, sparing the string work
    // otherwise.
    if (v->world->events().enabled())
        v->world->events().record(v->name, "CreateAttachment",
                                  std::string(toparent ? "to parent" : "for children") + ", " +
                                      vek2sim::vector_text(pos) + ", " + vek2sim::vector_text(dir) +
                                      ", " + vek2sim::vector_text(rot) + ", " + a.id +
                                      (loose ? ", loose" : ""));
    return reinterpret_cast<ATTACHMENTHANDLE>(&v->def.attachments.back());
}

bool VESSEL::SetAttachmentParams(ATTACHMENTHANDLE attachment, const VECTOR3& pos,
                                 const VECTOR3& dir, const VECTOR3& rot) const {
    Vessel* v = vek2sim::host_record(host_);
    vek2sim::Attachment* a = v ? v->def.attachment(attachment) : nullptr;
    // An unknown handle changes nothing and logs nothing. On success only the geometry is
    // replaced; the id, side and loose flag stay as created.
    if (!a) return false;
    a->pos = pos;
    a->dir = dir;
    a->rot = rot;
    if (v->world->events().enabled())
        v->world->events().record(v->name, "SetAttachmentParams",
                                  a->id + ", " + vek2sim::vector_text(pos) + ", " +
                                      vek2sim::vector_text(dir) + ", " + vek2sim::vector_text(rot));
    return true;
}

void VESSEL::GetAttachmentParams(ATTACHMENTHANDLE attachment, VECTOR3& pos, VECTOR3& dir,
                                 VECTOR3& rot) const {
    Vessel* v = vek2sim::host_record(host_);
    const vek2sim::Attachment* a = v ? v->def.attachment(attachment) : nullptr;
    if (!a) {
        // There is no return value to report failure, so all three outputs are zeroed; a zero
        // direction is the caller's only hint.
        pos = dir = rot = _V(0, 0, 0);
        return;
    }
    pos = a->pos;
    dir = a->dir;
    rot = a->rot;
}

// The index counts only attachments on the asked side, in list order. With records parent, child,
// child, asking for child 1 gives the third record. Valid indices run from 0 to
// AttachmentCount(toparent) - 1.
ATTACHMENTHANDLE VESSEL::GetAttachmentHandle(bool toparent, DWORD i) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) return nullptr;
    DWORD n = 0;
    for (vek2sim::Attachment& a : v->def.attachments) {
        if (a.toparent != toparent) continue;
        if (n++ == i) return reinterpret_cast<ATTACHMENTHANDLE>(&a);
    }
    return nullptr;
}

// The text returned belongs to the attachment's record, so the pointer lasts only as long as that
// record and its id do. An unknown handle gives empty text, not null.
const char* VESSEL::GetAttachmentId(ATTACHMENTHANDLE attachment) const {
    Vessel* v = vek2sim::host_record(host_);
    const vek2sim::Attachment* a = v ? v->def.attachment(attachment) : nullptr;
    return a ? a->id.c_str() : "";
}

DWORD VESSEL::AttachmentCount(bool toparent) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v) return 0;
    DWORD n = 0;
    for (const vek2sim::Attachment& a : v->def.attachments) n += a.toparent == toparent ? 1 : 0;
    return n;
}

// --- Docking -----------------------------------------------------------------------------------

UINT VESSEL::DockCount() const {
    Vessel* v = vek2sim::host_record(host_);
    return v ? static_cast<UINT>(v->def.docks.size()) : 0;
}

DOCKHANDLE VESSEL::GetDockHandle(UINT n) const {
    Vessel* v = vek2sim::host_record(host_);
    if (!v || n >= v->def.docks.size()) return nullptr;
    return reinterpret_cast<DOCKHANDLE>(&v->def.docks[n]);
}

// Null covers several cases alike: no vessel record, a handle that isn't one of this vessel's
// ports, and a port whose mate the world does not find.
OBJHANDLE VESSEL::GetDockStatus(DOCKHANDLE dock) const {
    Vessel* v = vek2sim::host_record(host_);
    const vek2sim::DockPort* d = v ? v->def.dock(dock) : nullptr;
    // A mate that has been deleted since is found no more: its handle is never given out again.
    return d && v->world->find(d->mate) ? d->mate : nullptr;
}
