# Runs the demo script as `make demo` does and checks the lines a person looks for.
execute_process(COMMAND bash ${SOURCE}/scripts/demo.sh ${BUILD}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the demo failed (${rc}):\n${out}\n${err}")
endif()
set(expected
  "Routes from Check-in Row A to Gate 31"
  "route 3:"
  "differs: stairs instead of escalator"
  "  - security check"
  "  - departure immigration"
  "  - people mover to L5"
  "Proceed to the security check"
  "Take the people mover"
  "請乘搭旅客捷運系統"
  "你已到達目的地"
  "(step-free)"
  "  - lift down to L6"
  "Take the lift down to L6")
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the demo's output lacks '${line}':\n${out}")
  endif()
endforeach()
# A person on the route is never told they walk the wrong way.
foreach(warning "You are going the wrong way" "re-routed (off the route)")
  string(FIND "${out}" "${warning}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the demo's walk says '${warning}':\n${out}")
  endif()
endforeach()
# Each of the three walks ends at the gate.
# (';' separates CMake list items, so compare on a copy without it.)
string(REPLACE ";" "," plain "${out}")
# (The walk in Chinese says it in Chinese.)
string(REGEX MATCHALL "walked [0-9]+ fixes, arrived|已步行 [0-9]+ 個定位點；已到達" arrivals "${plain}")
list(LENGTH arrivals n)
if(NOT n EQUAL 3)
  message(FATAL_ERROR "expected three walks that arrive, saw ${n}:\n${out}")
endif()
# The map frames are written where the demo says.
foreach(frame 1_start 2_floor_change 3_arrival)
  set(png "${BUILD}/demo-frames/${frame}.png")
  string(FIND "${out}" "${png}" at)
  if(at EQUAL -1 OR NOT EXISTS "${png}")
    message(FATAL_ERROR "the demo did not write and name ${png}:\n${out}")
  endif()
endforeach()
# The same seed gives the same demo.
execute_process(COMMAND bash ${SOURCE}/scripts/demo.sh ${BUILD} OUTPUT_VARIABLE again ERROR_QUIET)
if(NOT again STREQUAL out)
  message(FATAL_ERROR "the demo's output differs between two runs")
endif()
