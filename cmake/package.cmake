# The CPack configuration that the package presets name ("cpack --preset release"): the one that
# the configured build writes, CPackConfig.cmake in the preset's build folder, which cpack runs
# in when the folder exists. Before the preset has been configured there is none, and CPack
# alone would say only "CPack generator not specified"; this says what to do first.
file(REAL_PATH "." VEK2_PACKAGE_BUILD)
if(EXISTS "${VEK2_PACKAGE_BUILD}/CPackConfig.cmake")
  include("${VEK2_PACKAGE_BUILD}/CPackConfig.cmake")
else()
  message(FATAL_ERROR
    "There is no build to package yet. Build the preset first, then package it:\n"
    "  cmake --preset release && cmake --build --preset release && cpack --preset release\n"
    "(or the same with windows for the Windows package).")
endif()
