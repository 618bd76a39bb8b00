# Runs the example program on a template with a private engine home and
# checks the ZPL job it writes: the job header first, and quantity commands
# that add up to COUNT labels (the template has one column), as the
# example reports; bound to a data file of three records it prints and
# reports three; the example template bound to records with quantities
# prints and reports each record's quantity, also from a spreadsheet's
# export with quoted fields.
# Arguments: EXAMPLE, TEMPLATE, WORK (a scratch folder), COUNT.
# The labels of a ZPL job: its quantity commands added up.
function(count_labels job result)
  string(REGEX MATCHALL "\\^PQ[0-9]+" quantities "${job}")
  set(labels 0)
  foreach(q IN LISTS quantities)
    string(SUBSTRING ${q} 3 -1 n)
    math(EXPR labels "${labels} + ${n}")
  endforeach()
  set(${result} ${labels} PARENT_SCOPE)
endfunction()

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
count_labels("${job}" labels)
if(NOT labels EQUAL COUNT)
  message(FATAL_ERROR "the job holds ${labels} labels, not ${COUNT}:\n${job}")
endif()
if(NOT stdout MATCHES "^${COUNT} label\\(s\\) written to .*: ZPL II\n$")
  message(FATAL_ERROR "the example does not report ${COUNT} labels in ZPL II: ${stdout}")
endif()
# Prints a template bound to records into a ZPL job and checks that the
# example reports the labels the job holds, and that they are `expected`.
function(check_records_print what template count job expected)
  execute_process(
    COMMAND ${EXAMPLE} ${template} ${count} --output ${job}
    RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT rc EQUAL 0 OR NOT stdout MATCHES "^${expected} label\\(s\\) written to ")
    message(FATAL_ERROR "${what} gave ${rc}: ${stdout}${stderr}")
  endif()
  file(READ ${job} text)
  count_labels("${text}" labels)
  if(NOT labels EQUAL expected)
    message(FATAL_ERROR "${what} holds ${labels} labels:\n${text}")
  endif()
endfunction()
# The template bound to a data file of three records prints one label a
# record, however many are asked for, and says so.
file(WRITE ${WORK}/records.csv "Code,Name\nKV-1,Anvil\nKV-2,Bellows\nKV-3,Chisel\n")
file(READ ${TEMPLATE} bound)
string(REPLACE "file=\"\" parameter=\"0|9|1\"" "file=\"${WORK}/records.csv\" parameter=\"0|0|0\"" bound "${bound}")
file(WRITE ${WORK}/bound.mvdx "${bound}")
check_records_print("a three-record print" ${WORK}/bound.mvdx 5 ${WORK}/bound.zpl 3)
# The example's template bound to its data file, whose records carry their
# quantities (3, 1, 2 and 4): however many records are asked for beyond
# the four, the job holds 10 labels, and the example says so. The records
# are read beside the template.
get_filename_component(templates ${TEMPLATE} DIRECTORY)
check_records_print("the products print" ${templates}/products.mvdx 100 ${WORK}/products.zpl 10)
# A spreadsheet's own export quotes its fields: the example's template reads
# them as the values inside the quotes (a comma inside a name included), so
# the quantities still add up to 10 and no barcode carries a quote.
file(MAKE_DIRECTORY ${WORK}/quoted)
file(COPY ${templates}/products.mvdx DESTINATION ${WORK}/quoted)
file(WRITE ${WORK}/quoted/products.csv
     "\"Code\",\"Name\",\"Qty\"\r\n\"KV-100\",\"Anvil, cast\",\"3\"\r\n\"KV-200\",\"Bellows\",\"1\"\r\n"
     "\"KV-300\",\"Chisel\",\"2\"\r\n\"KV-400\",\"Drill\",\"4\"\r\n")
check_records_print("the products print from quoted fields" ${WORK}/quoted/products.mvdx 100 ${WORK}/quoted.zpl 10)
file(READ ${WORK}/quoted.zpl quoted_job)
string(FIND "${quoted_job}" "KV-100" code)
string(FIND "${quoted_job}" "\"KV-100" quoted_code)
if(code EQUAL -1 OR NOT quoted_code EQUAL -1)
  message(FATAL_ERROR "the quoted products print no code KV-100 without its quotes:\n${quoted_job}")
endif()
# Another language is named in the report.
execute_process(
  COMMAND ${EXAMPLE} ${templates}/products.mvdx 2 --output ${WORK}/products.tspl --language tspl
  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
if(NOT rc EQUAL 0 OR NOT stdout MATCHES "^4 label\\(s\\) written to .*: TSPL\n$")
  message(FATAL_ERROR "the first two products in TSPL gave ${rc}: ${stdout}${stderr}")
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
