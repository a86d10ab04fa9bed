# Lists the names that a module exports (its dynamic symbol table on POSIX, its export table on
# Windows) and compares them with the four entry points of a vessel module.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/exported_names.cmake")
vek2_exported_names("${MODULE}" names)
list(SORT names)
set(expected GetModuleVersion ModuleDate ovcExit ovcInit)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "${MODULE} exports [${names}], expected [${expected}]")
endif()
message(STATUS "exports: ${names}")
