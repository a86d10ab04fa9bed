/*
 * Keeps each docking as two port records that name each other and works the rest out from them on
 * demand. docked_at confirms one link from both ends, and collect_docked_set follows such links
 * into a list of members with poses. Joining and freeing change the records and mated_ports first,
 * then write the log, then call the modules, so a callback finds the ports already in their new
 * state. A module may delete a vessel in its callback, so dock and undock run world.sweep() last.
 */
#include "sim/core/docking.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "sim/core/text.h"

namespace vek2sim {

Vessel* docked_at(const World& world, const Vessel& v, size_t port) {
    if (port >= v.def.docks.size()) return nullptr;
    const DockPort& mine = v.def.docks[port];
    if (!mine.mate) return nullptr;
    Vessel* mate = world.find(mine.mate);
    if (!mate || mine.mate_port < 0 ||
        static_cast<size_t>(mine.mate_port) >= mate->def.docks.size())
        return nullptr;
    const DockPort& back = mate->def.docks[static_cast<size_t>(mine.mate_port)];
    // If port 0 of A names port 1 of B, port 1 of B must name A and port 0; a one-sided record
    // counts as undocked.
    return back.mate == v.handle && back.mate_port == static_cast<int>(port) ? mate : nullptr;
}

bool has_mate(const World& world, const Vessel& v) {
    // The counter only rules vessels out quickly: it counts filled records, so a nonzero value
    // still needs docked_at to confirm a link.
    if (v.mated_ports == 0) return false;
    for (size_t port = 0; port < v.def.docks.size(); ++port)
        if (docked_at(world, v, port)) return true;
    return false;
}

void collect_docked_set(const World& world, Vessel& v, DockedSet& out) {
    out.members.clear();
    out.poses.clear();
    out.members.push_back(&v);
    out.poses.push_back(Pose{});
    // Breadth first from v; docking never closes a ring, so each member is reached once.
    for (size_t i = 0; i < out.members.size(); ++i) {
        // Refers to the vessel, not to the list's slot, so it stays valid when push_back below
        // moves the list's storage.
        const Vessel& m = *out.members[i];
        for (size_t p = 0; p < m.def.docks.size(); ++p) {
            Vessel* mate = docked_at(world, m, p);
            // Skips the link back to the member this one was reached from.
            if (!mate ||
                std::find(out.members.begin(), out.members.end(), mate) != out.members.end())
                continue;
            const DockPort& back = mate->def.docks[static_cast<size_t>(m.def.docks[p].mate_port)];
            // poses[i] places m in v's frame and docked_pose places the mate against m, so
            // composing them carries v's frame along the chain. members and poses grow together
            // and share their indices.
            const Pose at = compose(out.poses[i], docked_pose(m.def.docks[p], back));
            out.members.push_back(mate);
            out.poses.push_back(at);
        }
    }
}

DockedSet docked_set(const World& world, Vessel& v) {
    DockedSet set;
    collect_docked_set(world, v, set);
    return set;
}

bool docked_together(const World& world, Vessel& a, const Vessel& b) {
    if (&a == &b) return true;
    DockedSet set;
    collect_docked_set(world, a, set);
    return std::find(set.members.begin(), set.members.end(), &b) != set.members.end();
}

Vessel& reference_of(const DockedSet& set) {
    for (Vessel* m : set.members)
        if (m->status == LANDED) return *m;
    // Needs a set that is not empty; collect_docked_set puts its starting vessel first, so its
    // sets qualify.
    return *set.members.front();
}

bool dock(World& world, Vessel& a, UINT port_a, Vessel& b, UINT port_b, Error& error) {
    // Every check comes before the first change, so a refused docking leaves both vessels as they
    // were.
    for (const Vessel* v : {&a, &b}) {
        if (v->deleted || world.find(v->handle) != v) {
            error = Error(v->name + " is deleted");
            return false;
        }
    }
    if (&a == &b) {
        error = Error(a.name + " cannot dock to itself");
        return false;
    }
    for (const auto& [v, port] : {std::pair<const Vessel*, UINT>{&a, port_a}, {&b, port_b}}) {
        if (port >= v->def.docks.size()) {
            error = Error(format("%s has no port %u (it has %zu)", v->name.c_str(), port,
                                 v->def.docks.size()));
            return false;
        }
        // Tests the raw record rather than docked_at, so a port whose mate does not name it back
        // also counts as in use.
        if (v->def.docks[port].mate) {
            const Vessel* mate = world.find(v->def.docks[port].mate);
            error = Error(format("port %u of %s is in use", port, v->name.c_str()) +
                          (mate ? " (docked to " + mate->name + ")" : std::string()));
            return false;
        }
    }
    DockedSet set;
    collect_docked_set(world, a, set);
    // Refusing a second link within one set keeps rings out, which the walk in collect_docked_set
    // relies on.
    if (std::find(set.members.begin(), set.members.end(), &b) != set.members.end()) {
        error = Error(a.name + " and " + b.name + " are already docked together");
        return false;
    }
    // What stays where it is: the landed member of a's set, else a.
    Vessel& stays = reference_of(set);

    a.def.docks[port_a].mate = b.handle;
    a.def.docks[port_a].mate_port = static_cast<int>(port_b);
    b.def.docks[port_b].mate = a.handle;
    b.def.docks[port_b].mate_port = static_cast<int>(port_a);
    ++a.mated_ports;
    ++b.mated_ports;
    // b and the vessels docked to it take their places at a's port and move with a's set.
    collect_docked_set(world, stays, set);
    hold_together(set, 0);

    world.log().event(world.time().simt, "docked",
                      format("%s %u %s %u", a.name.c_str(), port_a, b.name.c_str(), port_b));
    for (const auto& [v, port, mate] :
         {std::tuple<Vessel*, UINT, Vessel*>{&a, port_a, &b}, {&b, port_b, &a}}) {
        // Tested on each pass because a's callback may have deleted b.
        if (v->deleted || !v->iface) continue;
        world.events().record(v->name, "clbkDockEvent", format("%u, %s", port, mate->name.c_str()));
        World::Calling calling(world, v);
        v->iface->clbkDockEvent(static_cast<int>(port), mate->handle);
    }
    world.sweep();
    return true;
}

bool undock_port(World& world, Vessel& a, UINT port_a) {
    if (port_a >= a.def.docks.size() || !a.def.docks[port_a].mate) return false;
    // Both lookups read a's record, so they must come before it is cleared. If the mate does not
    // name this port back, b is null, only a's side is freed and port_b goes unused.
    Vessel* b = docked_at(world, a, port_a);
    const UINT port_b = static_cast<UINT>(a.def.docks[port_a].mate_port);
    a.def.docks[port_a].mate = nullptr;
    a.def.docks[port_a].mate_port = -1;
    --a.mated_ports;
    // Each vessel already holds its own velocity: it flies on with it.
    std::string args = format("%s %u", a.name.c_str(), port_a);
    if (b) {
        b->def.docks[port_b].mate = nullptr;
        b->def.docks[port_b].mate_port = -1;
        --b->mated_ports;
        args += format(" %s %u", b->name.c_str(), port_b);
    }
    world.log().event(world.time().simt, "undocked", args);
    if (a.iface) {
        world.events().record(a.name, "clbkDockEvent", format("%u, none", port_a));
        World::Calling calling(world, &a);
        a.iface->clbkDockEvent(static_cast<int>(port_a), nullptr);
    }
    if (b && !b->deleted && b->iface) {
        world.events().record(b->name, "clbkDockEvent", format("%u, none", port_b));
        World::Calling calling(world, b);
        b->iface->clbkDockEvent(static_cast<int>(port_b), nullptr);
    }
    return true;
}

bool undock(World& world, Vessel& a, UINT port_a) {
    const bool undocked = undock_port(world, a, port_a);
    // The result is kept beforehand because the sweep may destroy a.
    if (undocked) world.sweep();
    return undocked;
}

}  // namespace vek2sim
