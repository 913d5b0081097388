# Runs the column benchmark's copy and paste on its smallest program and fails when the program
# folder has changed afterwards: a file added, removed or written there (the clipboard file naming
# a benchmark project, the projects themselves).
#   cmake -DBENCH=<benchmark> -P leaves_program_folder.cmake
get_filename_component(folder "${BENCH}" DIRECTORY)

function(listing out)
  file(GLOB entries LIST_DIRECTORIES true "${folder}/*")
  set(lines "")
  foreach(entry IN LISTS entries)
    file(TIMESTAMP "${entry}" stamp "%s")
    list(APPEND lines "${entry} ${stamp}")
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

listing(before)
execute_process(COMMAND "${BENCH}" "--benchmark_filter=BM_(Copy|Paste)1000/2000/"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT output MATCHES "pasted=")
  message(FATAL_ERROR "the benchmark did not run its copy and paste (${status}):\n${output}")
endif()
listing(after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "the benchmark changed its program folder:\nbefore: ${before}\nafter: ${after}")
endif()
