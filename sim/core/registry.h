// The live vessels of a world: by name, by handle and in index order (oapiGetVesselByIndex).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/core/vessel.h"

namespace vek2sim {

// Look-ups by name and by handle do not walk the vessels (a scenario of thousands would take
// quadratic time to start). A vessel taken out leaves an empty slot, closed the next time the
// order is asked for, so that taking out many (all in one step) moves the others up once.

/// The live vessels in index order, by name and by handle.
class VesselRegistry {
public:
    using List = std::vector<std::unique_ptr<Vessel>>;

    /// Adds a live vessel at the end of the index order.
    void add(std::unique_ptr<Vessel> v);
    /// Takes a live vessel out, leaving its slot empty; the look-ups find it no more at once.
    std::unique_ptr<Vessel> take(Vessel& v);
    /// The vessels taken out of every world's registry so far in the process (deleted, or gone
    /// with their world): it moves on whenever a handle stops naming a live vessel.
    static std::uint64_t taken_so_far();

    /// The live vessel with that handle, or null.
    Vessel* find(OBJHANDLE h) const;
    /// The live vessel of that name (exact), or null.
    Vessel* find(const std::string& name) const;
    /// The place of `v` among the live vessels, or their number when it is not one of them.
    size_t index_of(const Vessel& v) const;

    /// The live vessels in index order. A vessel taken out while the list is walked leaves its
    /// entry empty (null) until the list is asked for again.
    const List& list() const {
        compact();
        return vessels_;
    }
    // The list's own reading, for walking the vessels as a list.
    List::const_iterator begin() const { return list().begin(); }
    List::const_iterator end() const { return list().end(); }
    size_t size() const { return list().size(); }
    bool empty() const { return list().empty(); }
    const std::unique_ptr<Vessel>& operator[](size_t i) const { return list()[i]; }
    const std::unique_ptr<Vessel>& front() const { return list().front(); }
    const std::unique_ptr<Vessel>& back() const { return list().back(); }
    const std::unique_ptr<Vessel>& at(size_t i) const { return list().at(i); }

private:
    // Closes the empty slots, so that the vessels after them move up in the index order.
    void compact() const;

    mutable List vessels_;
    mutable size_t empty_slots_ = 0;
    std::unordered_map<std::string, Vessel*> by_name_;
    std::unordered_map<OBJHANDLE, Vessel*> by_handle_;
};

}  // namespace vek2sim
