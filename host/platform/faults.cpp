// Faults injected for tests: armed here, taken by the operations that they make fail.
#include "host/platform/faults.h"

#include <string>
#include <vector>

#include "host/platform/internal.h"

namespace platform {
namespace internal {

// True exactly while the list in armed_faults() holds a fault: arming, taking and clearing each
// update both, so an operation can test this flag alone and skip the search.
bool g_faults_armed = false;

namespace {

int g_faults_struck = 0;

// Built on first call, so a fault can be armed even during another file's static initialisation.
std::vector<Fault>& armed_faults() {
    static std::vector<Fault> faults;
    return faults;
}

}  // namespace

// Takes the earliest armed match: with OPEN faults for "a.scn" and then for any name, opening
// "b.scn" spends the second and leaves the first armed.
bool take_fault(FaultKind kind, const std::string& path, Fault* taken) {
    std::vector<Fault>& faults = armed_faults();
    for (auto fault = faults.begin(); fault != faults.end(); ++fault) {
        if (fault->kind != kind) continue;
        if (!fault->name_part.empty() && path.find(fault->name_part) == std::string::npos) continue;
        // Copied before the erase, which ends the element's life and invalidates the iterator.
        if (taken != nullptr) *taken = *fault;
        faults.erase(fault);
        g_faults_armed = !faults.empty();
        ++g_faults_struck;
        return true;
    }
    return false;
}

}  // namespace internal

void inject_fault(const Fault& fault) {
    internal::armed_faults().push_back(fault);
    internal::g_faults_armed = true;
}

void clear_faults() {
    internal::armed_faults().clear();
    internal::g_faults_armed = false;
    internal::g_faults_struck = 0;
}

int faults_struck() {
    return internal::g_faults_struck;
}

}  // namespace platform
