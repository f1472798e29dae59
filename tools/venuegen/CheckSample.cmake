# Regenerates the sample files and compares them byte for byte with the committed copies.
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GENERATOR} --out ${WORK}/venue.json --translations ${WORK}/translations.json
                        --floor-table ${WORK}/BuiltInFloorTable.cpp --quiet
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "venuegen failed: ${rc}")
endif()
foreach(pair "venue.json;data/sample/venue.json" "translations.json;data/sample/translations.json"
             "BuiltInFloorTable.cpp;src/data/BuiltInFloorTable.cpp")
  list(GET pair 0 generated)
  list(GET pair 1 committed)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${generated} ${SOURCE}/${committed} RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${committed} differs from the generator's output; regenerate it with: venuegen --out ... (venuegen --out data/sample/venue.json --translations data/sample/translations.json --floor-table src/data/BuiltInFloorTable.cpp)")
  endif()
endforeach()
