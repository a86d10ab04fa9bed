// Faults injected into the platform layer, for tests: the next open, read, write or rename of a
// file fails as a full disk, a failing device or a busy file would make it fail, so that a test
// can show what every caller does then. While no fault is armed each operation pays one branch.
//
// Faults live in the copy of the platform layer that the caller reaches, and every binary that
// links the layer has its own (host/CMakeLists.txt). The simulator's code, and the code that a
// test program links together with the host library, reach the host library's copy: a test that
// links the host library arms its faults there, through the host library's exports. A program
// that links the layer itself and not the host library (the platform layer's own tests) arms
// its own copy. A module loaded from a file keeps its copy to itself, which no test arms.
#pragma once

#include <cstddef>
#include <string>

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(default)
#endif

namespace platform {

/// The operation that an injected fault makes fail.
enum class FaultKind {
    OPEN,    ///< opening a file (open_file, read_file, write_file's scratch file, load_module)
    READ,    ///< reading: `at_byte` bytes arrive, then the read fails (read_file and
             ///< read_file_start; with glibc also a stream that open_file opens for reading)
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

#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif
