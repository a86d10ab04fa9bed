# Cross build for 64-bit Windows with Debian's MinGW-w64 (package mingw-w64). Test programs run
# through wine (package wine), which CMake and ctest use as the cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX thread model: GoogleTest needs std::mutex, which the win32 model of g++ 12 lacks.
set(VEK2_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEK2_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEK2_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VEK2_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VEK2_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# wine runs in a prefix of the build tree's own, quietly, and without offering to install Mono or
# Gecko, which no test needs.
find_program(VEK2_WINE NAMES wine wine64)
if(VEK2_WINE)
  set(VEK2_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "The wine prefix the tests run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;WINEPREFIX=${VEK2_WINEPREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;${VEK2_WINE}")
endif()
