# One interface target carries warnings and sanitizer flags; every target links it.
add_library(velm_options INTERFACE)
target_compile_options(velm_options INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wno-unused-parameter>)
if(VELM_SANITIZE)
  string(REPLACE ";" "," _velm_san "${VELM_SANITIZE}")
  target_compile_options(velm_options INTERFACE -fsanitize=${_velm_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(velm_options INTERFACE -fsanitize=${_velm_san})
endif()
