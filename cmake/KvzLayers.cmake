# The engine's layers. Every folder of engine/ is one static library that may
# use only the folders its row names (and, through them, theirs); `platform`
# is below every one of them, and `hsencode` means the Han Xin library's
# Reed-Solomon code. The README's Layout section shows the same table.
#
# The build links each library to exactly these (see kvz_engine_layer), so a
# call into a folder above fails to link, and the layer_includes test fails
# when a file includes a header of a folder its row does not reach.
set(KVZ_ENGINE_LAYER_TABLE
  "barcode:  hsencode"
  "core:"
  "view:     core"
  "service:  core"
  "printers: core"
  "format:   core"
  "env:      service printers"
  "fonts:    printers"
  "data:     format"
  "records:  data service"
  "objects:  data fonts view barcode"
  "document: objects env records"
  "print:    document"
  "dialogs:  print"
  "api:      dialogs")

# Splits the table into KVZ_ENGINE_LAYERS (the folders, bottom first) and
# one KVZ_LAYER_USES_<folder> list per row, in the caller's scope.
macro(kvz_read_layer_table)
  set(KVZ_ENGINE_LAYERS)
  foreach(row IN LISTS KVZ_ENGINE_LAYER_TABLE)
    string(REGEX MATCH "^([a-z]+):(.*)$" _kvz_row "${row}")
    set(_kvz_layer "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" _kvz_uses)
    string(REGEX REPLACE " +" ";" _kvz_uses "${_kvz_uses}")
    list(APPEND KVZ_ENGINE_LAYERS ${_kvz_layer})
    set(KVZ_LAYER_USES_${_kvz_layer} ${_kvz_uses})
  endforeach()
endmacro()

# Sets out_var to every folder `layer` may include: its own, platform, and
# the rows it names, followed down the table.
function(kvz_layer_reach layer out_var)
  set(reach ${layer} platform)
  set(pending ${KVZ_LAYER_USES_${layer}})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST reach)
      list(APPEND reach ${next})
      list(APPEND pending ${KVZ_LAYER_USES_${next}})
    endif()
  endwhile()
  set(${out_var} ${reach} PARENT_SCOPE)
endfunction()

# Defines the static library korvane_<layer> of an engine folder from its
# SOURCES, linked to the libraries of the folders its row names, to the
# platform layer and to the outside libraries in LIBS. Unless sanitizer
# runtimes make it impossible, a shared library built from the folder's
# whole archive and nothing but those, with no undefined symbol allowed,
# proves that the folder calls nothing above it.
function(kvz_engine_layer layer)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBS")
  if(NOT layer IN_LIST KVZ_ENGINE_LAYERS)
    message(FATAL_ERROR "engine/${layer} has no row in the layer table (cmake/KvzLayers.cmake)")
  endif()
  set(target korvane_${layer})
  add_library(${target} STATIC ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  set(below)
  foreach(used IN LISTS KVZ_LAYER_USES_${layer})
    if(used IN_LIST KVZ_ENGINE_LAYERS)
      list(APPEND below korvane_${used})
    endif()
  endforeach()
  # Platform headers include cairo and fontconfig headers.
  target_link_libraries(${target} PUBLIC ${below} platform PkgConfig::CAIRO PkgConfig::FONTCONFIG
                                         PkgConfig::FREETYPE ${ARG_LIBS})
  if(KVZ_LAYER_LINK_CHECK)
    add_library(${target}_link_check SHARED ${CMAKE_SOURCE_DIR}/cmake/layer_link_check.cpp)
    target_link_libraries(${target}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
    target_link_options(${target}_link_check PRIVATE LINKER:--no-undefined)
  endif()
endfunction()

# Defines the module libkorvane-<name>.so of an engine folder from one
# SOURCE, linked to the outside libraries in LIBS and to nothing of the
# engine: it hands out a table of those libraries' calls (see
# platform/base/module_loader.h), and the folder's library opens it on first
# use from the platform library's folder, where it is built and installed.
# The folder's library brings the module with it, so every program built on
# that folder finds it there.
function(kvz_engine_module layer name)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "SOURCE" "LIBS")
  set(target korvane_${name}_module)
  add_library(${target} MODULE ${ARG_SOURCE})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME korvane-${name} CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    INSTALL_RPATH "$ORIGIN" LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:platform>)
  # The platform library's headers, the build's stamp among them
  # (platform/base/module_calls_entry.h), without linking it.
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:platform,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  if(KVZ_LAYER_LINK_CHECK)
    target_link_options(${target} PRIVATE LINKER:--no-undefined)
  endif()
  # libFuzzer's coverage counters in a module that appears mid-run crash its
  # feature collection; the module is a table of outside calls, with nothing
  # of ours to cover.
  if(KVZ_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  add_dependencies(korvane_${layer} ${target})
  set_property(GLOBAL APPEND PROPERTY KVZ_ENGINE_MODULES ${target})
endfunction()

kvz_read_layer_table()
