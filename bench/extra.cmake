# bench_route compares against igraph's k shortest paths in the same run.
if(TARGET bench_route)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VELM_IGRAPH REQUIRED IMPORTED_TARGET igraph)
  target_link_libraries(bench_route PRIVATE PkgConfig::VELM_IGRAPH)
endif()

# bench_location writes its venues with this build's generator.
if(TARGET bench_location)
  target_compile_definitions(bench_location PRIVATE VELM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(TARGET venuegen)
    add_dependencies(bench_location venuegen)
  endif()
endif()

# bench_alternatives writes its venues with this build's generator too.
if(TARGET bench_alternatives)
  target_compile_definitions(bench_alternatives PRIVATE VELM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(TARGET venuegen)
    add_dependencies(bench_alternatives venuegen)
  endif()
endif()
