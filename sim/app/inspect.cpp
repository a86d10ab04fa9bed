#include "sim/app/inspect.h"

#include "sim/core/constants.h"
#include "sim/formats/json.h"
#include "sim/core/world.h"
#include "sim/core/docking.h"

namespace vek2sim {

std::string describe_vessel(const Vessel& v) {
    const VesselDefinition& d = v.def;
    JsonWriter j;
    j.begin_object();
    j.key("class").value(v.vclass->name);
    j.key("module").value(v.vclass->module->name);
    j.key("size").value(d.size);
    j.key("empty_mass").value(d.empty_mass);
    j.key("pmi").value(d.pmi);
    j.key("cw").begin_object();
    j.key("z_pos").value(d.cw[0]).key("z_neg").value(d.cw[1]);
    j.key("x").value(d.cw[2]).key("y").value(d.cw[3]);
    j.end_object();
    j.key("cross_sections").value(d.cross_sections);
    j.key("surface_friction").begin_array().value(d.friction[0]).value(d.friction[1]).end_array();
    j.key("rot_drag").value(d.rot_drag);
    j.key("wing_aspect").value(d.wing_aspect);
    j.key("wing_effectiveness").value(d.wing_effectiveness);
    j.key("touchdown_points").begin_array();
    for (const VECTOR3& p : d.touchdown) j.value(p);
    j.end_array();
    j.key("camera_offset").value(d.camera_offset);
    j.key("transponder").value(d.transponder);

    j.key("meshes").begin_array();
    for (const MeshEntry& m : d.meshes) {
        j.begin_object();
        if (m.mesh) {
            j.key("name").value(m.mesh->name);
        } else {
            j.key("name").null();
        }
        j.key("offset").value(m.offset);
        j.key("visibility").value(m.visibility);
        j.end_object();
    }
    j.end_array();

    j.key("propellants").begin_array();
    for (const Propellant& p : d.propellants) {
        j.begin_object();
        j.key("max_mass").value(p.max_mass).key("mass").value(p.mass);
        j.key("efficiency").value(p.efficiency);
        j.end_object();
    }
    j.end_array();

    j.key("thrusters").begin_array();
    for (const Thruster& t : d.thrusters) {
        j.begin_object();
        j.key("pos").value(t.pos).key("dir").value(t.dir).key("max0").value(t.max0);
        j.key("isp").value(t.isp0).key("isp_ref").value(t.isp_ref).key("p_ref").value(t.p_ref);
        if (t.propellant >= 0) {
            j.key("propellant").value(t.propellant);
        } else {
            j.key("propellant").null();
        }
        j.end_object();
    }
    j.end_array();

    j.key("thruster_groups").begin_array();
    for (const ThrusterGroup& g : d.groups) {
        j.begin_object();
        j.key("type").value(static_cast<int>(g.type));
        j.key("thrusters").begin_array();
        for (int i : g.thrusters) j.value(i);
        j.end_array();
        j.end_object();
    }
    j.end_array();

    j.key("exhaust_streams").begin_array();
    for (const ExhaustStream& s : d.streams) {
        j.begin_object();
        j.key("thruster").value(s.thruster).key("pos").value(s.pos);
        j.end_object();
    }
    j.end_array();

    j.key("airfoils").begin_array();
    for (const Airfoil& a : d.airfoils) {
        j.begin_object();
        j.key("orientation").value(static_cast<int>(a.align)).key("ref").value(a.ref);
        j.key("chord").value(a.chord).key("area").value(a.area).key("aspect").value(a.aspect);
        j.key("has_coefficients").value(a.cf != nullptr);
        j.end_object();
    }
    j.end_array();

    j.key("control_surfaces").begin_array();
    for (const ControlSurface& c : d.control_surfaces) {
        j.begin_object();
        j.key("type").value(static_cast<int>(c.type)).key("area").value(c.area);
        j.key("dcl").value(c.dcl).key("ref").value(c.ref).key("axis").value(c.axis);
        if (c.anim == NO_ANIMATION) {
            j.key("anim").null();
        } else {
            j.key("anim").value(c.anim);
        }
        j.end_object();
    }
    j.end_array();

    j.key("animations").begin_array();
    for (size_t id = 0; id < d.animations.size(); ++id) {
        const Animation& a = d.animations[id];
        j.begin_object();
        j.key("id").value(static_cast<unsigned>(id)).key("state").value(a.state);
        j.key("components").begin_array();
        for (const AnimationComponent* c : a.components) {
            const MGROUP_TRANSFORM& t = *c->trans;
            j.begin_object();
            j.key("state0").value(c->state0).key("state1").value(c->state1);
            j.key("mesh").value(t.mesh);
            j.key("groups").begin_array();
            for (UINT g = 0; t.grp && g < t.ngrp; ++g) j.value(t.grp[g]);
            j.end_array();
            if (c->parent >= 0) {
                j.key("parent").value(c->parent);
            } else {
                j.key("parent").null();
            }
            if (t.Type() == MGROUP_TRANSFORM::ROTATE) {
                const auto& r = static_cast<const MGROUP_ROTATE&>(t);
                j.key("rotate").begin_object();
                j.key("ref").value(r.ref).key("axis").value(r.axis);
                j.key("angle").value(static_cast<double>(r.angle));
                j.end_object();
            } else if (t.Type() == MGROUP_TRANSFORM::TRANSLATE) {
                const auto& s = static_cast<const MGROUP_TRANSLATE&>(t);
                j.key("translate").begin_object().key("shift").value(s.shift).end_object();
            }
            j.end_object();
        }
        j.end_array();
        j.end_object();
    }
    j.end_array();

    j.key("attachments").begin_array();
    for (const Attachment& a : d.attachments) {
        j.begin_object();
        j.key("id").value(a.id).key("to_parent").value(a.toparent);
        j.key("pos").value(a.pos).key("dir").value(a.dir).key("rot").value(a.rot);
        j.end_object();
    }
    j.end_array();

    j.key("docks").begin_array();
    for (size_t i = 0; i < d.docks.size(); ++i) {
        const DockPort& p = d.docks[i];
        j.begin_object();
        j.key("pos").value(p.pos).key("dir").value(p.dir).key("rot").value(p.rot);
        const Vessel* mate = v.world ? docked_at(*v.world, v, i) : nullptr;
        if (mate) {
            j.key("docked").value(mate->name);
        } else {
            j.key("docked").null();
        }
        j.end_object();
    }
    j.end_array();
    j.end_object();
    return j.str();
}

}  // namespace vek2sim
