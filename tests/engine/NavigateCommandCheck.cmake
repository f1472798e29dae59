# Runs a seeded, noisy walk twice; both runs must arrive and print the same lines.
foreach(run 1 2)
  execute_process(
    COMMAND ${VELM} navigate --venue ${VENUE} --from-poi 20 --to-poi 117 --step-free --noise 2 --seed 5
            --walk-away 40 --json
    OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "velm navigate exited with ${status}: ${err}")
  endif()
endforeach()
if(NOT out_1 STREQUAL out_2)
  message(FATAL_ERROR "the same seed gave different walks")
endif()
foreach(event "\"event\":\"arrival\"" "\"event\":\"bypass\"" "\"event\":\"bypass_reset\"" "\"type\":13" "\"type\":10")
  string(FIND "${out_1}" "${event}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no ${event} in the walk")
  endif()
endforeach()
