// Faults injected into the platform layer, for tests: the next open, read, write or rename of a
// file fails as a full disk, a failing device or a busy file would make it fail, so that a test
// can show what every caller does then. While no fault is armed each operation pays one branch.
//
// Faults live in the copy of the platform layer that the caller reaches: the host library's for
// the simulator and for code that a test links with it; a module loaded from a file carries its
// own copy, which no test arms.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

/// The operation that an injected fault makes fail.
enum class FaultKind {
    OPEN,    ///< opening a file (open_file, read_file, write_file's scratch file, load_module)
    READ,    ///< reading: `at_byte` bytes arrive, then the read fails (read_file; with glibc
             ///< also a stream that open_file opens for reading)
    WRITE,   ///< writing: `at_byte` bytes are written, then the disk is full (write_file)
    RENAME,  ///< write_file's scratch file cannot take the target's place
};

/// One fault: it strikes the first operation of its kind on a matching file, then it is spent.
struct Fault {
    FaultKind kind = FaultKind::OPEN;
    std::size_t at_byte = 0;  ///< READ and WRITE: the bytes that pass before the failure
    std::string name_part;    ///< only a native path that holds this text matches; empty: any
};

/// Arms a fault; several armed faults wait side by side, each for its own operation.
void inject_fault(const Fault& fault);
/// Disarms every fault that has not struck yet and sets the count of struck faults to 0.
void clear_faults();
/// Faults that have struck since the last clear_faults.
int faults_struck();

}  // namespace platform
