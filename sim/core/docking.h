// Docking over the world's vessels: ports joined and freed, and the docked sets that move as
// one body. A port's partner is kept in the vessel's own port record (DockPort::mate); a port
// counts as docked when its mate's port names it back.
#pragma once

#include <string>

#include "sim/core/physics.h"
#include "sim/core/world.h"

namespace vek2sim {

/// The vessel docked at port `port` of `v`, or null when the port is free, out of range or
/// its mate's port does not name it back.
Vessel* docked_at(const World& world, const Vessel& v, size_t port);
/// True when a vessel is docked to `v`.
bool has_mate(const World& world, const Vessel& v);
/// The docked set of `v` into `out`, whose storage is reused: v first, then every vessel docked
/// to it directly or through others, with their poses in v's frame.
void collect_docked_set(const World& world, Vessel& v, DockedSet& out);
/// The docked set of `v`, as collect_docked_set gives it.
DockedSet docked_set(const World& world, Vessel& v);
/// True when `a` and `b` are one vessel or belong to one docked set.
bool docked_together(const World& world, Vessel& a, const Vessel& b);
/// A set's reference: its first landed member, else its first member.
Vessel& reference_of(const DockedSet& set);

/// Docks port `port_a` of `a` to port `port_b` of `b`: b's set moves so the ports meet
/// (docked_pose) and moves with a from then on; the log says `docked A PORTA B PORTB`, both modules
/// are told (a's first). False with why for a deleted vessel, itself, one already docked, a bad
/// port.
bool dock(World& world, Vessel& a, UINT port_a, Vessel& b, UINT port_b, Error& error);
/// Undocks what is docked at port `port_a` of `a`: both ports are freed, the log says
/// `undocked A PORTA B PORTB`, both modules are told (clbkDockEvent with no mate), and the two
/// fly on separately with the velocity they had. False when nothing is docked there.
bool undock(World& world, Vessel& a, UINT port_a);
/// undock without destroying the vessels that the modules deleted when told: for the world's
/// own deletion of a vessel.
bool undock_port(World& world, Vessel& a, UINT port_a);

}  // namespace vek2sim
