# Fails when a file of an engine folder includes a header of a folder that
# its row of the layer table (KvzLayers.cmake) does not reach, or when an
# engine folder has no row. Run as: cmake -DSOURCE_DIR=<tree> -P check_layer_includes.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/KvzLayers.cmake)

set(problems)
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/engine ${SOURCE_DIR}/engine/*)
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/engine/${folder})
    continue()
  endif()
  if(NOT folder IN_LIST KVZ_ENGINE_LAYERS)
    list(APPEND problems "engine/${folder} has no row in the layer table")
    continue()
  endif()
  kvz_layer_reach(${folder} reach)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/${folder}/*.h
       ${SOURCE_DIR}/engine/${folder}/*.cpp ${SOURCE_DIR}/engine/${folder}/*.c)
  foreach(file IN LISTS files)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"([^\"]+)\"" quoted "${line}")
      set(header "${CMAKE_MATCH_1}")
      # The folder of engine/<folder>/..., or a top folder of the tree
      # (platform, hsencode); a header without a folder is the file's own.
      string(REGEX REPLACE "^engine/" "" path "${header}")
      string(REGEX MATCH "^[^/]+/" target "${path}")
      string(REPLACE "/" "" target "${target}")
      if(target AND NOT target IN_LIST reach)
        list(APPEND problems "${file} includes ${header}: engine/${folder} may not use ${target}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes against the layer order (cmake/KvzLayers.cmake):\n  ${text}")
endif()
