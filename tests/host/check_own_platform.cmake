# Each module holds its own copy of the platform layer: it neither imports a platform function
# (which the loader would bind to the host library's copy, with the host's files counted and its
# faults armed) nor exports one (which could take the place of another binary's copy).
#
# cmake -DMODULES=a.so;b.so -DNM=... -DOBJDUMP=... -DCXXFILT=... -P check_own_platform.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/exported_names.cmake")

set(wrong "")
foreach(module IN LISTS MODULES)
  vek2_imported_names("${module}" imported)
  vek2_exported_names("${module}" exported)
  list(LENGTH imported count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no imports read from ${module}: the tool's output changed")
  endif()
  foreach(kind IN ITEMS imported exported)
    foreach(name IN LISTS ${kind})
      if(name MATCHES "^platform::")
        list(APPEND wrong "${module} ${kind} ${name}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(wrong)
  list(JOIN wrong "\n  " wrong)
  message(FATAL_ERROR "a module binds to a platform layer not its own:\n  ${wrong}")
endif()
message(STATUS "every module keeps its own platform layer: ${MODULES}")
