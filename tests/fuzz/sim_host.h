// The simulator as vek2sim sets it up for a run, once per fuzz process: a copy of the built
// simulator folder as the working folder, its bodies table, the sound add-on loaded, and one
// class registry that holds the shipped classes and keeps their modules, as a run does.
#pragma once

#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "host/platform/platform.h"
#include "sim/core/bodies.h"
#include "sim/formats/bodies_table.h"
#include "sim/formats/class_config.h"

namespace vek2fuzz {

struct SimHost {
    std::vector<vek2sim::Body> bodies;
    vek2sim::ClassRegistry classes;
    platform::ModuleHandle sound = nullptr;
};

/// The set-up, made on first use; the process stops when the shipped folder cannot be used.
inline SimHost& sim_host() {
    static SimHost* host = [] {
        sim_folder();
        auto* h = new SimHost;  // kept to the end: modules stay loaded for the whole process
        vek2sim::Error error;
        if (!vek2sim::load_bodies(h->bodies, error)) std::abort();
        h->sound = platform::load_module("modules\\OrbiterSound.dll");
        if (!h->sound) std::abort();
        // The shipped vessel modules are loaded here and stay: libFuzzer reads the coverage
        // counters of every instrumented library it saw, so none may be unloaded while it runs,
        // and a registry of a target's own that loads a module again only counts it up.
        if (!h->classes.load("VEK2", error) || !h->classes.load("UMmu", error)) std::abort();
        return h;
    }();
    return *host;
}

}  // namespace vek2fuzz
