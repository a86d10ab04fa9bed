// A vessel as JSON, in the two forms the simulator writes: what it handed the simulator at
// class set-up ("vek2sim inspect") and how it stands between two steps (a frame of serve's
// stream). Each form is written through any writer with JsonWriter's calls (sim/formats/json.h):
// JsonWriter's indented text for inspect, a JSON value for serve's compact frames. The parts the
// forms share are written by one function each.
#pragma once

#include "sim/core/animation_eval.h"
#include "sim/core/constants.h"
#include "sim/core/docking.h"
#include "sim/core/flight_figures.h"
#include "sim/core/geodesy.h"
#include "sim/core/physics.h"
#include "sim/core/world.h"

namespace vek2sim {

/// The vessel's meshes: "meshes", an array of {name (null for a null mesh), offset, visibility}.
template <class Writer>
void write_meshes(Writer& j, const VesselDefinition& d) {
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
}

/// A matrix as its nine elements, row by row.
template <class Writer>
void write_matrix(Writer& j, const MATRIX3& m) {
    j.begin_array();
    for (double e : {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33}) j.value(e);
    j.end_array();
}

/// The object of "vek2sim inspect": the vessel's class, module and whole definition, in the
/// order of its fields.
template <class Writer>
void write_vessel_definition(Writer& j, const Vessel& v) {
    j.begin_object();
    const VesselDefinition& d = v.def;
    j.key("class").value(v.vclass->name);
    // A class that its file defines alone has no module.
    if (v.vclass->file)
        j.key("module").null();
    else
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
    j.key("static_friction").begin_array();
    j.value(d.static_friction[0]).value(d.static_friction[1]).end_array();
    j.key("rot_drag").value(d.rot_drag);
    j.key("wing_aspect").value(d.wing_aspect);
    j.key("wing_effectiveness").value(d.wing_effectiveness);
    j.key("touchdown_points").begin_array();
    for (const VECTOR3& p : d.touchdown) j.value(p);
    j.end_array();
    j.key("camera_offset").value(d.camera_offset);
    j.key("transponder").value(d.transponder);

    write_meshes(j, d);

    j.key("propellants").begin_array();
    for (const Propellant& p : d.propellants) {
        j.begin_object();
        j.key("max_mass").value(p.max_mass).key("mass").value(p.mass);
        j.key("efficiency").value(p.efficiency);
        j.end_object();
    }
    j.end_array();

    j.key("thrusters").begin_array();
    for (size_t i = 0; i < d.thrusters.size(); ++i) {
        const Thruster& t = d.thrusters[i];
        j.begin_object();
        j.key("pos").value(t.pos).key("dir").value(t.dir).key("max0").value(d.thruster_max0[i]);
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
        j.begin_object();
        j.key("id").value(static_cast<unsigned>(id)).key("state").value(d.animation_states[id]);
        j.key("components").begin_array();
        for (const AnimationComponent* c : d.components_of(static_cast<UINT>(id))) {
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
}

/// One of a vessel's own lines as its module saves it: key and value text.
using OwnLine = std::pair<std::string, std::string>;

/// A vessel in a frame of serve's stream: its pose, where it is over its body, flight figures,
/// thrusters (levels, and where each sits and pushes), exhaust streams, attachment points,
/// animation states, the transform of every mesh group its animations move, and `lines`, the
/// lines its module would save now (own_lines, sim/formats/scenario_io.h). A writer that sorts
/// the keys of an object (a JSON value does) writes them in that order.
template <class Writer>
void write_vessel_state(Writer& j, const Vessel& v, const std::vector<OwnLine>& lines) {
    const FlightFigures f = flight_figures(v);
    j.begin_object();
    j.key("name").value(v.name);
    if (v.vclass) {
        j.key("class").value(v.vclass->name);
    } else {
        j.key("class").null();
    }
    if (v.body) {
        j.key("body").value(v.body->name);
    } else {
        j.key("body").null();
    }
    j.key("body_radius").value(v.body ? v.body->radius : 0.0);
    // Longitude and latitude in the body's own axes, degrees: where the ground under the vessel
    // is, so that a page can lay out the ground as it lies and not as the vessel moves.
    if (v.body) {
        const Geodetic g = geodetic(*v.body, to_body_axes(*v.body, relative_position(v)));
        j.key("lon").value(g.lon / DEG).key("lat").value(g.lat / DEG);
    } else {
        j.key("lon").null().key("lat").null();
    }
    j.key("status").value(status_name(f.status));
    j.key("pos").value(relative_position(v));
    j.key("vel").value(relative_velocity(v));
    j.key("rot");
    write_matrix(j, global_rotation(v));
    j.key("figures").begin_object();
    int count = 0;
    const FigureField* fields = figure_fields(count);
    for (int i = 0; i < count; ++i) j.key(fields[i].name).value(f.*fields[i].value);
    j.end_object();
    write_meshes(j, v.def);
    j.key("thrusters").begin_array();
    for (const double level : v.def.thruster_levels) j.value(level);
    j.end_array();
    // Where each thruster sits, which way it pushes (vessel frame) and its thrust at full level,
    // N: a thruster with no exhaust stream of its own has its flame drawn from there.
    j.key("thruster_specs").begin_array();
    for (size_t i = 0; i < v.def.thrusters.size(); ++i) {
        const Thruster& t = v.def.thrusters[i];
        j.begin_object();
        j.key("pos").value(t.pos).key("dir").value(t.dir).key("max").value(v.def.thruster_max0[i]);
        j.end_object();
    }
    j.end_array();
    // Where each exhaust stream leaves and which way its thruster pushes (vessel frame), so a
    // page can draw its flame along -dir, as long as its thruster's level.
    j.key("exhausts").begin_array();
    for (const ExhaustStream& e : v.def.streams) {
        const bool known = e.thruster >= 0 && e.thruster < static_cast<int>(v.def.thrusters.size());
        j.begin_object();
        if (known) {
            j.key("thruster").value(e.thruster);
        } else {
            j.key("thruster").null();
        }
        j.key("pos").value(e.pos);
        if (known) {
            j.key("dir").value(v.def.thrusters[static_cast<size_t>(e.thruster)].dir);
        } else {
            j.key("dir").null();
        }
        j.end_object();
    }
    j.end_array();
    // The attachment points as the vessel set them: a crew airlock advertises itself on one.
    j.key("attachments").begin_array();
    for (const Attachment& a : v.def.attachments) {
        j.begin_object();
        j.key("id").value(a.id).key("to_parent").value(a.toparent);
        j.key("pos").value(a.pos).key("dir").value(a.dir).key("rot").value(a.rot);
        j.end_object();
    }
    j.end_array();
    j.key("lines").begin_array();
    for (const auto& [key, value] : lines) {
        j.begin_object();
        j.key("key").value(key).key("value").value(value);
        j.end_object();
    }
    j.end_array();
    j.key("animations").begin_array();
    for (const double state : v.def.animation_states) j.value(state);
    j.end_array();
    j.key("groups").begin_array();
    for (const auto& [which, a] : group_transforms(v.def)) {
        j.begin_object();
        j.key("mesh").value(which.first);
        if (which.second == WHOLE_MESH) {
            j.key("group").null();
        } else {
            j.key("group").value(which.second);
        }
        j.key("R");
        write_matrix(j, a.R);
        j.key("t").value(a.t);
        j.end_object();
    }
    j.end_array();
    j.end_object();
}

}  // namespace vek2sim
