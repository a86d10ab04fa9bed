# Shared by the scripts: installs what a fresh machine lacks, then builds.
# Sourced, not run.

VEK2_SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Installs the Debian packages that are missing, and only those. With "all", also what the
# clang and Windows builds need (clang, MinGW-w64, wine); with "all" or "fuzz", clang and its
# libFuzzer runtime; with "validate", Debian's matplotlib for the plots of scripts/validate
# (nothing that ctest runs needs it).
vek2_install_missing() {
    local missing=()
    command -v cmake >/dev/null 2>&1 || missing+=(cmake)
    command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
    command -v g++ >/dev/null 2>&1 || missing+=(g++)
    [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
    [ -f /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
    # vek2sim serve: the HTTP server and the JSON of its input messages.
    command -v pkg-config >/dev/null 2>&1 || missing+=(pkg-config)
    [ -f /usr/include/httplib.h ] || missing+=(libcpp-httplib-dev)
    [ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
    # The cockpit page is bundled with Node.js and npm (nodejs ships npm on some machines).
    command -v node >/dev/null 2>&1 || missing+=(nodejs)
    command -v npm >/dev/null 2>&1 || missing+=(npm)
    # The checks of the tree: its layout (scripts/check-layers) and its format (scripts/check-format).
    command -v python3 >/dev/null 2>&1 || missing+=(python3)
    command -v clang-format >/dev/null 2>&1 || missing+=(clang-format)
    # The benchmarks (scripts/bench): Google Benchmark.
    [ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
    # The vek2 Python module (python/) and its tests and sweeps (tests/python, examples/), for
    # Debian's Python.
    [ -f /usr/include/pybind11/pybind11.h ] || missing+=(pybind11-dev)
    /usr/bin/python3-config --includes >/dev/null 2>&1 || missing+=(python3-dev)
    local module
    for module in numpy pandas matplotlib distributed pytest; do
        /usr/bin/python3 -c "import $module" >/dev/null 2>&1 || missing+=("python3-$module")
    done
    if [ "${1:-}" = all ]; then
        command -v clang++ >/dev/null 2>&1 || missing+=(clang)
        command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(mingw-w64)
        command -v wine >/dev/null 2>&1 || missing+=(wine wine64)
        [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
        # The cockpit page's browser test drives Debian's Chromium.
        command -v chromium >/dev/null 2>&1 || missing+=(chromium)
    fi
    if [ "${1:-}" = validate ]; then
        /usr/bin/python3 -c "import matplotlib" >/dev/null 2>&1 || missing+=(python3-matplotlib)
    fi
    if [ "${1:-}" = all ] || [ "${1:-}" = fuzz ]; then
        if ! command -v clang++ >/dev/null 2>&1; then
            [[ " ${missing[*]} " == *" clang "* ]] || missing+=(clang)
            missing+=(libclang-rt-dev)
        elif [ ! -f "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]; then
            missing+=(libclang-rt-dev)
        fi
    fi
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing ${missing[*]} ..."
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# Configures one preset and builds only the targets named (and what they need), in the preset's
# own folder; ninja shows its progress as it goes.
vek2_build_targets() {
    local preset="$1"
    shift
    (cd "$VEK2_SOURCE" && cmake --preset "$preset" >/dev/null &&
        cmake --build --preset "$preset" --target "$@")
}

# Configures and builds one preset (default, asan, release, clang, fuzz, windows), in the
# preset's own folder or in DIR when given.
vek2_build() {
    local preset="$1" dir="${2:-}"
    if [ -n "$dir" ]; then
        (cd "$VEK2_SOURCE" && cmake --preset "$preset" -B "$dir" >/dev/null && cmake --build "$dir")
    else
        (cd "$VEK2_SOURCE" && cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset")
    fi
}
