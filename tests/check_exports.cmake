# Fails when the engine library's dynamic symbol table holds a symbol that
# is not a KVZ function: exported, or local there (standard template data
# taken in from a library it links against).
execute_process(COMMAND nm -D --defined-only ${LIB}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(bad)
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  # Linker-made markers are not ours.
  if(name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
    continue()
  endif()
  if(NOT name MATCHES "^KVZ")
    list(APPEND bad ${name})
  endif()
endforeach()
if(bad)
  list(LENGTH bad count)
  list(SUBLIST bad 0 20 shown)
  message(FATAL_ERROR "${count} symbols besides KVZ functions are exported: ${shown}")
endif()
message(STATUS "only KVZ functions are exported")
