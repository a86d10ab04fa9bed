// The world's docking: ports joined and freed, and the docked sets that move as one body.
#include <algorithm>
#include <tuple>
#include <utility>

#include "sim/core/physics.h"
#include "sim/core/text.h"
#include "sim/core/world.h"

namespace vek2sim {

Vessel* World::docked_at(const Vessel& v, size_t port) const {
    if (port >= v.def.docks.size()) return nullptr;
    const DockPort& mine = v.def.docks[port];
    Vessel* mate = find(mine.mate);
    if (!mate || mine.mate_port < 0 || static_cast<size_t>(mine.mate_port) >= mate->def.docks.size())
        return nullptr;
    const DockPort& back = mate->def.docks[static_cast<size_t>(mine.mate_port)];
    return back.mate == v.handle && back.mate_port == static_cast<int>(port) ? mate : nullptr;
}

void World::collect_set(Vessel& v, DockedSet& out) const {
    out.members.clear();
    out.poses.clear();
    out.members.push_back(&v);
    out.poses.push_back(Pose{});
    // Breadth first from v; docking never closes a ring, so each member is reached once.
    for (size_t i = 0; i < out.members.size(); ++i) {
        const Vessel& m = *out.members[i];
        for (size_t p = 0; p < m.def.docks.size(); ++p) {
            Vessel* mate = docked_at(m, p);
            if (!mate || std::find(out.members.begin(), out.members.end(), mate) != out.members.end())
                continue;
            const DockPort& back = mate->def.docks[static_cast<size_t>(m.def.docks[p].mate_port)];
            const Pose at = compose(out.poses[i], docked_pose(m.def.docks[p], back));
            out.members.push_back(mate);
            out.poses.push_back(at);
        }
    }
}

DockedSet World::docked_set(Vessel& v) const {
    DockedSet set;
    collect_set(v, set);
    return set;
}

bool World::docked_together(Vessel& a, const Vessel& b) const {
    if (&a == &b) return true;
    DockedSet set;
    collect_set(a, set);
    return std::find(set.members.begin(), set.members.end(), &b) != set.members.end();
}

Vessel& World::reference_of(const DockedSet& set) {
    for (Vessel* m : set.members)
        if (m->status == LANDED) return *m;
    return *set.members.front();
}

bool World::dock(Vessel& a, UINT port_a, Vessel& b, UINT port_b, std::string& error) {
    for (const Vessel* v : {&a, &b}) {
        if (v->deleted || find(v->handle) != v) {
            error = v->name + " is deleted";
            return false;
        }
    }
    if (&a == &b) {
        error = a.name + " cannot dock to itself";
        return false;
    }
    for (const auto& [v, port] : {std::pair<const Vessel*, UINT>{&a, port_a}, {&b, port_b}}) {
        if (port >= v->def.docks.size()) {
            error = format("%s has no port %u (it has %zu)", v->name.c_str(), port, v->def.docks.size());
            return false;
        }
        if (v->def.docks[port].mate) {
            const Vessel* mate = find(v->def.docks[port].mate);
            error = format("port %u of %s is in use", port, v->name.c_str()) +
                    (mate ? " (docked to " + mate->name + ")" : std::string());
            return false;
        }
    }
    DockedSet set;
    collect_set(a, set);
    if (std::find(set.members.begin(), set.members.end(), &b) != set.members.end()) {
        error = a.name + " and " + b.name + " are already docked together";
        return false;
    }
    // What stays where it is: the landed member of a's set, else a.
    Vessel& stays = reference_of(set);

    a.def.docks[port_a].mate = b.handle;
    a.def.docks[port_a].mate_port = static_cast<int>(port_b);
    b.def.docks[port_b].mate = a.handle;
    b.def.docks[port_b].mate_port = static_cast<int>(port_a);
    // b and the vessels docked to it take their places at a's port and move with a's set.
    collect_set(stays, set);
    hold_together(set, 0);

    log_.event(simt_, "docked", format("%s %u %s %u", a.name.c_str(), port_a, b.name.c_str(), port_b));
    for (const auto& [v, port, mate] :
         {std::tuple<Vessel*, UINT, Vessel*>{&a, port_a, &b}, {&b, port_b, &a}}) {
        if (v->deleted || !v->iface) continue;
        events_.record(v->name, "clbkDockEvent", format("%u, %s", port, mate->name.c_str()));
        Calling calling(*this, v);
        v->iface->clbkDockEvent(static_cast<int>(port), mate->handle);
    }
    if (!in_step_) remove_deleted();
    return true;
}

bool World::undock_port(Vessel& a, UINT port_a) {
    if (port_a >= a.def.docks.size() || !a.def.docks[port_a].mate) return false;
    Vessel* b = docked_at(a, port_a);
    const UINT port_b = static_cast<UINT>(a.def.docks[port_a].mate_port);
    a.def.docks[port_a].mate = nullptr;
    a.def.docks[port_a].mate_port = -1;
    // Each vessel already holds its own velocity: it flies on with it.
    std::string args = format("%s %u", a.name.c_str(), port_a);
    if (b) {
        b->def.docks[port_b].mate = nullptr;
        b->def.docks[port_b].mate_port = -1;
        args += format(" %s %u", b->name.c_str(), port_b);
    }
    log_.event(simt_, "undocked", args);
    if (a.iface) {
        events_.record(a.name, "clbkDockEvent", format("%u, none", port_a));
        Calling calling(*this, &a);
        a.iface->clbkDockEvent(static_cast<int>(port_a), nullptr);
    }
    if (b && !b->deleted && b->iface) {
        events_.record(b->name, "clbkDockEvent", format("%u, none", port_b));
        Calling calling(*this, b);
        b->iface->clbkDockEvent(static_cast<int>(port_b), nullptr);
    }
    return true;
}

bool World::undock(Vessel& a, UINT port_a) {
    const bool undocked = undock_port(a, port_a);
    if (undocked && !in_step_) remove_deleted();
    return undocked;
}

}  // namespace vek2sim
