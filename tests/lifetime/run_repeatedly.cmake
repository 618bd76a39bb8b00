# Runs one program many times and fails on the first run that exits with a
# non-zero code or prints a sanitizer report: faults at exit and unload
# depend on the order the process tears down its statics and on memory
# layout, so one clean run proves little.
#
#   cmake -DPROGRAM=path -DARGS="a|b|..." -DRUNS=50 -DWORK_DIR=folder -P run_repeatedly.cmake
#
# The program's arguments are separated by "|", which survives the trip
# through ctest's command line where ";" would not.
#
# Every run gets WORK_DIR (emptied first, removed after) as its home, so
# nothing reaches the real user's folders.
foreach(required PROGRAM RUNS WORK_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "run_repeatedly.cmake needs -D${required}=...")
  endif()
endforeach()

string(REPLACE "|" ";" arguments "${ARGS}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(ENV{MIROVAD_HOME} "${WORK_DIR}")
set(ENV{XDG_CONFIG_HOME} "${WORK_DIR}/config")
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/data")
set(ENV{XDG_CACHE_HOME} "${WORK_DIR}/cache")
unset(ENV{XDG_RUNTIME_DIR})

# A run takes seconds; one still running after this long is hung, and is
# ended and named long before the test's own limit.
set(run_limit 300)

set(failure "")
foreach(run RANGE 1 ${RUNS})
  execute_process(COMMAND "${PROGRAM}" ${arguments} TIMEOUT ${run_limit}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc MATCHES "timeout")
    set(failure "run ${run} of ${RUNS} hung: ended after ${run_limit} s")
  elseif(NOT rc EQUAL 0)
    set(failure "run ${run} of ${RUNS} ended with ${rc}")
  elseif("${out}${err}" MATCHES "Sanitizer|runtime error:")
    set(failure "run ${run} of ${RUNS} printed a sanitizer report")
  endif()
  if(failure)
    break()
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
if(failure)
  message(FATAL_ERROR "${PROGRAM}: ${failure}\n${out}${err}")
endif()
message(STATUS "${PROGRAM}: ${RUNS} clean runs")
