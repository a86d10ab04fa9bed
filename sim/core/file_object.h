// What a FILEHANDLE that a module receives stands for: a scenario block being read or written,
// or the class configuration at class set-up. The SDK's scenario functions check the kind
// before they use a handle.
#pragma once

#include "host/types.h"

namespace vek2sim {

struct FileObject {
    enum Kind { SCENARIO_IN, SCENARIO_OUT, CLASS_CONFIG } kind;
    explicit FileObject(Kind k) : kind(k) {}
    FILEHANDLE handle() { return reinterpret_cast<FILEHANDLE>(this); }
};

/// The class configuration handed to clbkSetClassCaps.
struct ClassConfig : FileObject {
    ClassConfig() : FileObject(CLASS_CONFIG) {}
};

}  // namespace vek2sim
