// The file name ending of a module (a shared library) on the platform the tests run on.
#pragma once

#ifdef _WIN32
inline constexpr const char* MODULE_SUFFIX = ".dll";
#else
inline constexpr const char* MODULE_SUFFIX = ".so";
#endif
