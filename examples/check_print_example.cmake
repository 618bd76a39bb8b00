# Runs the example program on a template with a private engine home and
# checks the ZPL job it writes: the job header first, and quantity commands
# that add up to COUNT labels (the template has one column).
# Arguments: EXAMPLE, TEMPLATE, WORK (a scratch folder), COUNT.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{MIROVAD_HOME} ${WORK}/home)
set(out ${WORK}/labels.zpl)
execute_process(
  COMMAND ${EXAMPLE} ${TEMPLATE} ${COUNT} --output ${out} Product=EXAMPLE-42
  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "example failed (${rc}): ${stdout}${stderr}")
endif()
if(NOT EXISTS ${out})
  message(FATAL_ERROR "no job file at ${out}")
endif()
file(READ ${out} job)
string(FIND "${job}" "^XA^SZ2^MCY" header)
if(NOT header EQUAL 0)
  message(FATAL_ERROR "the job does not start with the ZPL job header:\n${job}")
endif()
string(REGEX MATCHALL "\\^PQ[0-9]+" quantities "${job}")
set(labels 0)
foreach(q IN LISTS quantities)
  string(SUBSTRING ${q} 3 -1 n)
  math(EXPR labels "${labels} + ${n}")
endforeach()
if(NOT labels EQUAL COUNT)
  message(FATAL_ERROR "the job holds ${labels} labels, not ${COUNT}:\n${job}")
endif()
# A variable the template does not have is refused.
execute_process(
  COMMAND ${EXAMPLE} ${TEMPLATE} 1 --output ${WORK}/other.zpl NoSuchVariable=1
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "an unknown variable was accepted")
endif()
# A printer that is not a queue of the catalogue (none, or CUPS not
# running) is refused with the engine's result, never a crash.
execute_process(
  COMMAND ${EXAMPLE} ${TEMPLATE} 1 --printer "No Such Queue"
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE stderr)
if(NOT rc EQUAL 2 OR NOT stderr MATCHES "result 11")
  message(FATAL_ERROR "a missing printer gave ${rc}: ${stderr}")
endif()
