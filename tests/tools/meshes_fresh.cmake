# Runs the mesh generator into the folder FRESH and fails unless its .gltf files are those kept
# under KEPT, byte for byte, with none missing and none left over.
file(REMOVE_RECURSE "${FRESH}")
execute_process(COMMAND "${GENERATOR}" "${BUILD_ROOT}" "${FRESH}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the mesh generator failed: ${status}")
endif()
file(GLOB_RECURSE fresh RELATIVE "${FRESH}" "${FRESH}/meshes/*.gltf")
file(GLOB_RECURSE kept RELATIVE "${KEPT}" "${KEPT}/meshes/*.gltf")
list(SORT fresh)
list(SORT kept)
if(NOT fresh STREQUAL kept)
  message(FATAL_ERROR "the generator makes ${fresh}\nbut root/ keeps ${kept}")
endif()
foreach(f IN LISTS fresh)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${FRESH}/${f}" "${KEPT}/${f}"
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "root/${f} is not what the generator makes now: run "
                        "'cmake --build BUILD --target meshes' and commit root/meshes")
  endif()
endforeach()
