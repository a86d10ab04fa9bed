# Every function that the SDK headers declare for the host (the OAPIFUNC free functions and the
# operations of the OAPIFUNC classes VESSEL and VESSEL2) is defined and exported by the host
# library, except those on the list of operations still to come. A module that called a missing
# one would link and then fail to load. A listed operation that is defined now must leave the
# list, so that it only ever shrinks.
#
# cmake -DHOST_LIBRARY=... -DHEADERS=a.h;b.h -DTO_COME=name;name -DNM=... -DOBJDUMP=... -DCXXFILT=...
#       -P check_host_defines_sdk.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/exported_names.cmake")

set(declared "")
foreach(header IN LISTS HEADERS)
  file(READ "${header}" text)
  # Comments could hold anything that looks like a declaration; semicolons and square brackets
  # would split CMake's lists.
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REPLACE ";" "@" text "${text}")
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" ">" text "${text}")
  # Free functions: "OAPIFUNC TYPE NAME(" (C linkage or not).
  string(REGEX MATCHALL "OAPIFUNC[^(@{}]*[ *&]([A-Za-z_][A-Za-z0-9_]*)\\(" found "${text}")
  foreach(f IN LISTS found)
    if(NOT f MATCHES "class OAPIFUNC")
      string(REGEX REPLACE ".*[ *&]([A-Za-z_][A-Za-z0-9_]*)\\($" "\\1" name "${f}")
      list(APPEND declared "${name}")
    endif()
  endforeach()
  # Classes: every member function of "class OAPIFUNC NAME ... { ... };", up to its private part.
  string(REGEX MATCHALL "class OAPIFUNC [A-Za-z_][A-Za-z0-9_]*[^{]*{[^}]*\n}@" classes "${text}")
  foreach(body IN LISTS classes)
    string(REGEX REPLACE "^class OAPIFUNC ([A-Za-z_][A-Za-z0-9_]*).*" "\\1" class "${body}")
    string(REGEX REPLACE "\nprivate:.*" "" body "${body}")
    # A declaration starts a line indented by four blanks; continuation lines are indented more.
    string(REGEX MATCHALL "\n    [A-Za-z_][^\n(]*\\(" members "${body}")
    foreach(m IN LISTS members)
      string(REGEX REPLACE ".*[ *&\n]([A-Za-z_~][A-Za-z0-9_]*)\\($" "\\1" name "${m}")
      list(APPEND declared "${class}::${name}")
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES declared)
list(LENGTH declared count)
if(count LESS 50)
  message(FATAL_ERROR "only ${count} declarations found in ${HEADERS}: the headers' form changed")
endif()

vek2_exported_names("${HOST_LIBRARY}" exported)
set(missing "")
foreach(name IN LISTS declared)
  if(NOT name IN_LIST exported AND NOT name IN_LIST TO_COME)
    list(APPEND missing "${name}")
  endif()
endforeach()
set(arrived "")
foreach(name IN LISTS TO_COME)
  if(name IN_LIST exported)
    list(APPEND arrived "${name}")
  elseif(NOT name IN_LIST declared)
    message(FATAL_ERROR "${name} is on the list of operations to come but no header declares it")
  endif()
endforeach()
if(missing)
  string(REPLACE ";" ", " missing "${missing}")
  message(FATAL_ERROR "declared in host/ but not defined by ${HOST_LIBRARY}: ${missing}")
endif()
if(arrived)
  string(REPLACE ";" ", " arrived "${arrived}")
  message(FATAL_ERROR "defined now, so take them off the list of operations to come: ${arrived}")
endif()
list(LENGTH TO_COME to_come)
message(STATUS "${count} host operations declared; all defined but ${to_come} still to come")
