# Every dependency comes from a Debian package (see the Makefile's deps target).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

add_library(velm::deps::rapidjson INTERFACE IMPORTED GLOBAL)
find_path(VELM_RAPIDJSON_INCLUDE rapidjson/document.h REQUIRED)
target_include_directories(velm::deps::rapidjson INTERFACE ${VELM_RAPIDJSON_INCLUDE})
# Malformed input must never trip an assertion inside RapidJSON: we test types before every get.
target_compile_definitions(velm::deps::rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)

add_library(velm::deps::glm INTERFACE IMPORTED GLOBAL)
find_path(VELM_GLM_INCLUDE glm/glm.hpp REQUIRED)
target_include_directories(velm::deps::glm INTERFACE ${VELM_GLM_INCLUDE})
target_compile_definitions(velm::deps::glm INTERFACE GLM_FORCE_CXX17 GLM_ENABLE_EXPERIMENTAL)

pkg_check_modules(VELM_CAIRO REQUIRED IMPORTED_TARGET GLOBAL cairo pangocairo pangoft2 fontconfig)
add_library(velm::deps::cairo INTERFACE IMPORTED GLOBAL)
target_link_libraries(velm::deps::cairo INTERFACE PkgConfig::VELM_CAIRO)

find_package(SQLite3 REQUIRED)
add_library(velm::deps::sqlite INTERFACE IMPORTED GLOBAL)
target_link_libraries(velm::deps::sqlite INTERFACE SQLite::SQLite3)

find_package(CURL REQUIRED)
add_library(velm::deps::curl INTERFACE IMPORTED GLOBAL)
target_link_libraries(velm::deps::curl INTERFACE CURL::libcurl)

find_package(PNG REQUIRED)
add_library(velm::deps::png INTERFACE IMPORTED GLOBAL)
target_link_libraries(velm::deps::png INTERFACE PNG::PNG)

find_package(JPEG REQUIRED)
add_library(velm::deps::jpeg INTERFACE IMPORTED GLOBAL)
target_link_libraries(velm::deps::jpeg INTERFACE JPEG::JPEG)

# MD5 names for cached images.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
add_library(velm::deps::crypto INTERFACE IMPORTED GLOBAL)
target_link_libraries(velm::deps::crypto INTERFACE OpenSSL::Crypto)

# Imported targets must be visible to an app that add_subdirectory()s us.
foreach(_t SQLite::SQLite3 CURL::libcurl PNG::PNG JPEG::JPEG ZLIB::ZLIB Threads::Threads OpenSSL::Crypto)
  if(TARGET ${_t})
    set_target_properties(${_t} PROPERTIES IMPORTED_GLOBAL TRUE)
  endif()
endforeach()
