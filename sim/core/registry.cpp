#include "sim/core/registry.h"

#include <algorithm>
#include <atomic>

namespace vek2sim {

namespace {
// Worlds on several threads take vessels out at once.
std::atomic<std::uint64_t> g_taken{0};
}  // namespace

std::uint64_t VesselRegistry::taken_so_far() {
    return g_taken.load(std::memory_order_relaxed);
}

void VesselRegistry::add(std::unique_ptr<Vessel> v) {
    v->slot = vessels_.size();
    by_name_.emplace(v->name, v.get());
    by_handle_.emplace(v->handle, v.get());
    vessels_.push_back(std::move(v));
}

std::unique_ptr<Vessel> VesselRegistry::take(Vessel& v) {
    std::unique_ptr<Vessel> record = std::move(vessels_[v.slot]);
    ++empty_slots_;
    by_name_.erase(v.name);
    by_handle_.erase(v.handle);
    g_taken.fetch_add(1, std::memory_order_relaxed);
    return record;
}

Vessel* VesselRegistry::find(OBJHANDLE h) const {
    const auto it = by_handle_.find(h);
    return it != by_handle_.end() ? it->second : nullptr;
}

Vessel* VesselRegistry::find(const std::string& name) const {
    const auto it = by_name_.find(name);
    return it != by_name_.end() ? it->second : nullptr;
}

size_t VesselRegistry::index_of(const Vessel& v) const {
    compact();
    return find(v.handle) == &v ? v.slot : vessels_.size();
}

void VesselRegistry::compact() const {
    // Empty slots at the end go without moving anything (the last vessel taken out, or the world
    // taking its vessels down from the back).
    while (empty_slots_ > 0 && !vessels_.empty() && !vessels_.back()) {
        vessels_.pop_back();
        --empty_slots_;
    }
    if (empty_slots_ == 0) return;
    std::erase(vessels_, nullptr);
    for (size_t i = 0; i < vessels_.size(); ++i) vessels_[i]->slot = i;
    empty_slots_ = 0;
}

}  // namespace vek2sim
